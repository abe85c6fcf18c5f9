/*
 * Runs the built executable with --version and expects one exact line and exit status 0.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(Executable, PrintsVersion) {
  FILE* p = popen(QZ_BINARY_DIR "/quillmere --version", "r");
  ASSERT_NE(p, nullptr);
  char buf[64] = {};
  std::string out = fgets(buf, sizeof buf, p) ? buf : "";
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(out, "1.4.2\n");
}
