// How bound values are stored, how stored values come back, and which
// placeholder takes which value.
#include "tests/native/sql/sql_fixture.h"

namespace sqltest {
namespace {

// Each test that needs tables creates them under names no other test here uses (n, b, d, e,
// strict_e, f), so they do not collide in this one database.
const std::string kDb = "sqlite:values.db";

class SqlValues : public SqlBridge {
 protected:
  // The base set-up has to run before load() is called on the fixture. If the load fails, the
  // ASSERT makes GoogleTest skip the test body, so no test runs against a database that is not
  // open.
  void SetUp() override {
    SqlBridge::SetUp();
    ASSERT_TRUE(load(kDb).ok);
  }
};

// The number 5 is bound as the REAL 5.0 and the column then decides. INTEGER affinity turns it
// back into the integer 5, TEXT affinity stores the string "5.0", and the column without a type
// keeps the REAL, which the reply writes as 5.0 and not 5.
TEST_F(SqlValues, NumbersBindAsRealAndColumnAffinityDecides) {
  ASSERT_TRUE(execute(kDb, "CREATE TABLE n (i INTEGER, t TEXT, u)").ok);
  ASSERT_TRUE(execute(kDb, "INSERT INTO n VALUES (?, ?, ?)", {5, 5, 5}).ok);
  Answer a = select(kDb, "SELECT i, t, u, typeof(u) AS ut FROM n");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, R"([{"i":5,"t":"5.0","u":5.0,"ut":"real"}])");
  // The kind of number is asked for directly, because a comparison by numeric value would not tell
  // 5 from 5.0.
  EXPECT_TRUE(a.value[0]["i"].is_number_integer());
  EXPECT_TRUE(a.value[0]["u"].is_number_float());
}

struct BindCase {
  const char* name;
  Json value;
  const char* type;    // SQLite's typeof() of the stored value
  // Pasted unchanged into the expected reply, so a stored string has to bring its own JSON quotes:
  // "true" in quotes is text, a bare null is NULL.
  const char* stored;  // the stored value as select answers it, JSON text
};

// An object becomes a blob only when its tag is exactly "bytes" and its data is a list of whole
// numbers from 0 to 255, or it has no data member and its base64 is padded. One misfit, such as
// [256], and the whole object is stored as JSON text with sorted keys, tag included. Other arrays,
// objects and booleans are stored as JSON text too, and numbers as REAL.
TEST_F(SqlValues, EachJsonValueBindsByItsRule) {
  const std::vector<BindCase> cases = {
      {"tagged bytes", Json::parse(R"({"__quillmere_sql_type":"bytes","data":[0,255]})"), "blob",
       "[0,255]"},
      {"tagged zero bytes are an empty blob, not NULL",
       Json::parse(R"({"__quillmere_sql_type":"bytes","data":[]})"), "blob", "[]"},
      {"extra members are ignored",
       Json::parse(R"({"x":true,"__quillmere_sql_type":"bytes","data":[7]})"), "blob", "[7]"},
      {"tagged bytes as base64", Json::parse(R"({"__quillmere_sql_type":"bytes","base64":"AP8="})"),
       "blob", "[0,255]"},
      {"empty base64 is an empty blob", Json::parse(R"({"__quillmere_sql_type":"bytes","base64":""})"),
       "blob", "[]"},
      {"base64 that is not padded base64 disqualifies the tag",
       Json::parse(R"({"__quillmere_sql_type":"bytes","base64":"AP8"})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"base64\":\"AP8\"}")"},
      {"base64 beside a data member that is not a list",
       Json::parse(R"({"__quillmere_sql_type":"bytes","data":"AP8=","base64":"AP8="})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"base64\":\"AP8=\",\"data\":\"AP8=\"}")"},
      {"a byte over 255 disqualifies the tag",
       Json::parse(R"({"__quillmere_sql_type":"bytes","data":[256]})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"data\":[256]}")"},
      {"a negative byte", Json::parse(R"({"__quillmere_sql_type":"bytes","data":[1,-1]})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"data\":[1,-1]}")"},
      {"a fraction", Json::parse(R"({"__quillmere_sql_type":"bytes","data":[1.5]})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"data\":[1.5]}")"},
      {"a string element", Json::parse(R"({"__quillmere_sql_type":"bytes","data":["1"]})"), "text",
       R"("{\"__quillmere_sql_type\":\"bytes\",\"data\":[\"1\"]}")"},
      {"the tag word in capitals", Json::parse(R"({"__quillmere_sql_type":"Bytes","data":[1]})"),
       "text", R"("{\"__quillmere_sql_type\":\"Bytes\",\"data\":[1]}")"},
      {"an untagged array of bytes is its JSON text", Json::parse("[1,2,3]"), "text",
       R"("[1,2,3]")"},
      {"object keys come out in byte order, nested too",
       Json::parse(R"({"b":1,"a":{"z":null,"Z":[true,"q\"\n"]},"é":0.25})"), "text",
       R"("{\"a\":{\"Z\":[true,\"q\\\"\\n\"],\"z\":null},\"b\":1,\"é\":0.25}")"},
      {"a key given twice keeps its last value", Json::parse(R"({"k":1,"k":2})"), "text",
       R"("{\"k\":2}")"},
      {"true is text, not 1", Json(true), "text", R"("true")"},
      {"false", Json(false), "text", R"("false")"},
      {"null", Json(nullptr), "null", "null"},
      {"a string", Json("héllo"), "text", R"("héllo")"},
      {"a whole number is REAL", Json(42), "real", "42.0"},
      {"2^53 + 1 rounds to 2^53", Json::parse("9007199254740993"), "real", "9.007199254740992e+15"},
      {"a fraction passes unchanged", Json(0.1), "real", "0.1"},
  };
  // Without a declared type the column converts nothing, so typeof() shows the storage class that
  // the binding itself chose.
  ASSERT_TRUE(execute(kDb, "CREATE TABLE b (v)").ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied in each round, so the select below finds exactly the one row of the current case.
    ASSERT_TRUE(execute(kDb, "DELETE FROM b").ok);
    // The explicit array keeps the case's value whole: [1,2,3] arrives as one value for $1, not as
    // three values.
    Answer ins = execute(kDb, "INSERT INTO b VALUES ($1)", Json::array({c.value}));
    ASSERT_TRUE(ins.ok) << ins.text;
    Answer a = select(kDb, "SELECT typeof(v) AS type, v FROM b");
    ASSERT_TRUE(a.ok) << a.text;
    // For the case "true is text, not 1" this builds [{"type":"text","v":"true"}].
    EXPECT_EQ(a.text, std::string(R"([{"type":")") + c.type + R"(","v":)" + c.stored + "}]");
  }
}

struct ReadCase {
  const char* query;
  const char* rows;  // the reply, JSON text
};

// The stored class decides the JSON type, not the declared column type: 1 in a BOOLEAN column
// stays 1, and a DATETIME comes back as the text that was stored. A repeated column name keeps its
// first position but takes its last value, so a=1, b=2, a=3 gives {"a":3,"b":2}. Infinite numbers
// and text that is not valid UTF-8 come back as null.
TEST_F(SqlValues, ColumnsDecodeByStorageClassInColumnOrder) {
  ASSERT_TRUE(execute(kDb, "CREATE TABLE d (flag BOOLEAN, at DATETIME)").ok);
  ASSERT_TRUE(execute(kDb, "INSERT INTO d VALUES (1, '2024-01-02 03:04:05')").ok);
  const std::vector<ReadCase> cases = {
      {"SELECT 1 AS a, 2 AS a", R"([{"a":2}])"},
      {"SELECT 'z' AS z, 'a' AS a, 'm' AS m", R"([{"z":"z","a":"a","m":"m"}])"},
      {"SELECT 1 AS a, 2 AS b, 3 AS a", R"([{"a":3,"b":2}])"},
      {"SELECT 9223372036854775807 AS hi, -9223372036854775808 AS lo",
       R"([{"hi":9223372036854775807,"lo":-9223372036854775808}])"},
      {"SELECT 1e999 AS inf, -1e999 AS ninf, 2.5 AS r", R"([{"inf":null,"ninf":null,"r":2.5}])"},
      {"SELECT CAST(x'ff' AS TEXT) AS bad, CAST(x'c3a9' AS TEXT) AS good",
       R"([{"bad":null,"good":"é"}])"},
      {"SELECT x'' AS empty, x'00ff10' AS b", R"([{"empty":[],"b":[0,255,16]}])"},
      {"SELECT NULL AS n", R"([{"n":null}])"},
      {"SELECT flag, at FROM d", R"([{"flag":1,"at":"2024-01-02 03:04:05"}])"},
      {"SELECT 1 WHERE 0", "[]"},
      {"SELECT 1 AS x UNION ALL SELECT 2 ORDER BY 1 DESC", R"([{"x":2},{"x":1}])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = select(kDb, c.query);
    ASSERT_TRUE(a.ok) << a.text;
    // Compared as text, not as parsed JSON, so the order of the members counts too.
    EXPECT_EQ(a.text, c.rows);
  }
}

struct ParamCase {
  const char* query;
  Json values;
  const char* reply;  // rows as JSON text, or the error text
  bool ok = true;
};

// A plain ? takes the next value, and that count runs on into the next statement of the same
// query; $N and ?N pick the Nth value, counted from 1. Surplus values are ignored and a missing
// one reads as NULL. With only "x" given, "$2, $1" yields NULL for both: after a number past the
// end, the later placeholder gets no value either.
TEST_F(SqlValues, PlaceholdersTakeValuesByPositionOrNumber) {
  const std::string bad = "encountered unexpected or invalid data: ";
  const std::vector<ParamCase> cases = {
      {"SELECT ? AS a, ? AS b", {"x", "y"}, R"([{"a":"x","b":"y"}])"},
      {"SELECT $2 AS a, $1 AS b", {"x", "y"}, R"([{"a":"y","b":"x"}])"},
      {"SELECT ?2 AS a, ?1 AS b", {"x", "y"}, R"([{"a":"y","b":"x"}])"},
      {"SELECT $1 AS a, $1 AS b", {"x"}, R"([{"a":"x","b":"x"}])"},
      {"SELECT ? AS a, ? AS b", {"x"}, R"([{"a":"x","b":null}])"},
      {"SELECT $2 AS a, $1 AS b", {"x"}, R"([{"a":null,"b":null}])"},
      {"SELECT ? AS a", {"x", "unused"}, R"([{"a":"x"}])"},
      {"SELECT ? AS a; SELECT ? AS b", {"x", "y"}, R"([{"a":"x"},{"b":"y"}])"},
      {"SELECT :x", {1}, "unsupported SQL parameter format: :x", false},
      {"SELECT @who", {1}, "unsupported SQL parameter format: @who", false},
      {"SELECT $name",
       {1},
       "parameters with non-integer names are not currently supported: $name",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = select(kDb, c.query, c.values);
    // Stops here on a mismatch, because the branch below reads reply as rows or as error text
    // depending on ok.
    ASSERT_EQ(a.ok, c.ok) << a.text;
    if (c.ok) {
      EXPECT_EQ(a.text, c.reply);
    } else {
      // An error arrives as a JSON string, so the expected text is wrapped in Json before the
      // comparison.
      EXPECT_EQ(a.value, Json(bad + c.reply));
    }
  }
}

struct ExecCase {
  const char* query;
  Json values;
  const char* reply;  // [rowsAffected,lastInsertId], or the error text
};

// The cases share table e and run in order, so moving one changes the replies after it. Ids 1 to 3
// come first; the update touches ids 2 and 3; the two inserts add 4 and 5, and their counts are
// summed to 2. The delete removes the two rows holding 'z', and the insert with a NULL id gets the
// highest id plus one, 6.
TEST_F(SqlValues, ExecuteRepliesRowsAffectedAndLastInsertId) {
  ASSERT_TRUE(execute(kDb, "CREATE TABLE e (id INTEGER PRIMARY KEY, v)").ok);
  ASSERT_TRUE(execute(kDb, "CREATE TABLE strict_e (a NOT NULL, b)").ok);
  const std::vector<ExecCase> cases = {
      {"INSERT INTO e (v) VALUES ('a'), ('b'), ('c')", Json::array(), "[3,3]"},
      {"UPDATE e SET v = ? WHERE id >= ?", {"z", 2}, "[2,3]"},
      {"INSERT INTO e (v) VALUES (?); INSERT INTO e (v) VALUES (?)", {"p", "q"}, "[2,5]"},
      {"SELECT * FROM e", Json::array(), "[1,5]"},  // the connection's current counts
      {"INSERT INTO e (id, v) VALUES (-7, 'neg')", Json::array(), "[1,-7]"},
      {"DELETE FROM e WHERE v = $1", {"z"}, "[2,-7]"},
      {"INSERT INTO e (id, v) VALUES (?, ?)", Json::array(), "[1,6]"},  // both NULL
      {"INSERT INTO strict_e VALUES (?, ?)", Json::array(),
       "error returned from database: (code: 1299) NOT NULL constraint failed: strict_e.a"},
      {"INSERT INTO nowhere VALUES (1)", Json::array(),
       "error returned from database: (code: 1) no such table: nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    Answer a = execute(kDb, c.query, c.values);
    // No flag says which outcome is expected: a success where an error was due fails as well,
    // since its text is then compared with the error text.
    if (a.ok) {
      EXPECT_EQ(a.text, c.reply);
    } else {
      EXPECT_EQ(a.value, Json(c.reply));
    }
  }
  // The unnamed counter ran on across both statements of one query.
  EXPECT_EQ(select(kDb, "SELECT v FROM e WHERE id IN (4, 5) ORDER BY id").text,
            R"([{"v":"p"},{"v":"q"}])");
}

// The statements of one query are not wrapped in a common transaction: the first insert stays in
// the table although the second statement fails, and the reply carries only the error.
TEST_F(SqlValues, AFailedStatementKeepsTheOnesBeforeIt) {
  ASSERT_TRUE(execute(kDb, "CREATE TABLE f (v)").ok);
  Answer a = execute(kDb, "INSERT INTO f VALUES (1); INSERT INTO missing VALUES (2)");
  EXPECT_EQ(a.value, Json("error returned from database: (code: 1) no such table: missing"));
  EXPECT_EQ(select(kDb, "SELECT count(*) AS n FROM f").text, R"([{"n":1}])");
}

}  // namespace
}  // namespace sqltest
