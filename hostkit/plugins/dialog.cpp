/*
 * Shows native file choosers and message boxes for the page and turns the user's choice into a
 * reply. A command is checked on the calling thread, then posted to the main loop, where the GTK
 * work is done. Picked paths are added to the run-time grants before the reply goes out, so the
 * page can use them as soon as it hears of them. With test hooks on, no dialog appears and answers
 * are taken from a queue in order.
 */
#include "hostkit/plugins/dialog.h"

#include <gtk/gtk.h>

#include <deque>
#include <mutex>

#include "hostkit/scope_grants.h"

namespace hostkit::plugins {
namespace {

// Gives the fallback when the object, the key or the string type is missing, so malformed options
// do not throw.
std::string str(const Json& o, const char* key, const std::string& fallback = "") {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : fallback;
}
// Only a JSON true counts; 1 or "true" leaves the option off.
bool is_set(const Json& o, const char* key) { return o.is_object() && o.contains(key) && o[key] == true; }

// What must outlive the invocation, since the user answers long after invoke has returned.
struct Pending {
  Responder respond;
  bool directory = false;
  bool save = false;
  bool multiple = false;
};

class Dialog : public Plugin {
 public:
  explicit Dialog(App& app) : app_(app) {}
  std::string_view name() const override { return "dialog"; }
  void setup(App& app) override {
    if (app.options().test_hooks) answers_.assign(app.options().dialog_answers.begin(), app.options().dialog_answers.end());
  }

  void invoke(const std::string& cmd, Invocation inv, Responder respond) override {
    // Options may come nested under "options" or directly as the arguments.
    Json options = inv.args.is_object() && inv.args.contains("options") ? inv.args["options"] : inv.args;
    bool is_file = cmd == "open" || cmd == "save";
    bool is_message = cmd == "message" || cmd == "ask" || cmd == "confirm";
    if (!is_file && !is_message) return respond(Reply::failure(kNotSupported));
    Pending p{respond, is_set(options, "directory"), cmd == "save", is_set(options, "multiple")};

    if (app_.options().test_hooks) {
      std::optional<std::string> answer;
      {
        // The lock covers only the queue; answering happens after its release.
        std::lock_guard lock(mu_);
        if (!answers_.empty()) {
          answer = answers_.front();
          answers_.pop_front();
        }
      }
      if (!answer) return respond(Reply::failure("no queued dialog answer"));
      // Message boxes use up a queued entry too. For ask and confirm the text "true" means yes and
      // any other text means no.
      if (is_message) return respond(Reply::success(cmd == "message" ? Json("Ok") : Json(*answer == "true")));
      // An empty entry plays the part of a cancelled chooser and yields null.
      if (answer->empty()) return respond(Reply::success(nullptr));
      return finish_pick(p, {*answer});
    }
    if (app_.options().mode != Mode::window) return respond(Reply::failure("dialogs need the window"));
    // Shared ownership keeps the request alive in the posted task and, for a chooser, on into its
    // response callback.
    auto pp = std::make_shared<Pending>(std::move(p));
    app_.post_main([this, cmd, options, pp] { is_message_cmd(cmd) ? show_message(cmd, options, pp) : show_chooser(options, pp); });
  }

 private:
  static bool is_message_cmd(const std::string& c) { return c == "message" || c == "ask" || c == "confirm"; }

  // Every path is granted and collected first, then one reply is sent. No paths gives null, a
  // multiple open gives the whole array even for a single pick, and otherwise the first path is
  // sent as a plain string.
  void finish_pick(const Pending& p, const std::vector<std::string>& paths) {
    Json out = Json::array();
    for (const auto& path : paths) {
      // Folders enter with everything below them; a file alone.
      ScopeGrants::global().grant(path, p.directory);
      out.push_back(path);
    }
    if (paths.empty()) return p.respond(Reply::success(nullptr));
    p.respond(Reply::success(p.multiple && !p.save ? out : out[0]));
  }

  void show_chooser(const Json& o, std::shared_ptr<Pending> p) {
    // Save takes precedence when both save and directory are set.
    GtkFileChooserAction action = p->save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : p->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                 : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = str(o, "title", p->save ? "Save File" : p->directory ? "Select Folder" : "Select File");
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), nullptr, action, p->save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
    // GTK does not allow multiple selection in save mode, hence the second condition.
    gtk_file_chooser_set_select_multiple(fc, p->multiple && !p->save);
    if (p->save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
    std::string def = str(o, "defaultPath");
    if (!def.empty()) {
      // An existing folder is opened as it is. For a save, "/home/u/a.txt" opens "/home/u" and
      // suggests "a.txt", while a relative "a.txt" sets just the name. An open command ignores a
      // default that is not a folder.
      if (g_file_test(def.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(fc, def.c_str());
      else if (p->save) {
        gchar* dir = g_path_get_dirname(def.c_str());
        gchar* base = g_path_get_basename(def.c_str());
        if (g_path_is_absolute(def.c_str())) gtk_file_chooser_set_current_folder(fc, dir);
        gtk_file_chooser_set_current_name(fc, base);
        g_free(dir);
        g_free(base);
      }
    }
    if (o.is_object() && o.contains("filters") && o["filters"].is_array())
      for (const auto& f : o["filters"]) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, str(f, "name", "Files").c_str());
        // Extensions are given without the dot: "md" becomes the pattern "*.md". Entries that are
        // not strings are skipped.
        if (f.contains("extensions") && f["extensions"].is_array())
          for (const auto& e : f["extensions"])
            if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
        // The chooser takes over the filter's floating reference, so there is nothing to release
        // here.
        gtk_file_chooser_add_filter(fc, filter);
      }
    struct Ctx {
      Dialog* self;
      std::shared_ptr<Pending> p;
    };
    // The signal connection becomes the owner through release(), and its destroy notifier frees
    // the context when the handler is disconnected or the chooser is finalised.
    auto ctx = std::make_unique<Ctx>(Ctx{this, p});
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
          auto* c = static_cast<Ctx*>(data);
          std::vector<std::string> paths;
          // Cancel and closing the dialog leave the list empty, which finish_pick answers with
          // null.
          if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
            for (GSList* it = files; it; it = it->next) {
              paths.emplace_back(static_cast<char*>(it->data));
              // The list and the names in it are separate allocations, so each name is freed here
              // and the list nodes afterwards.
              g_free(it->data);
            }
            g_slist_free(files);
          }
          c->self->finish_pick(*c->p, paths);
          // Drops the reference held since creation. Nothing else here keeps the chooser alive
          // while it is shown, so this must come last.
          g_object_unref(d);
        }),
        ctx.release(), +[](gpointer data, GClosure*) { std::unique_ptr<Ctx>(static_cast<Ctx*>(data)); },
        GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Showing returns at once; the reply is sent later from the response handler.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  // Unlike the chooser, this waits for the user: gtk_dialog_run spins a nested main loop, so the
  // reply can be sent straight from here.
  void show_message(const std::string& cmd, const Json& o, std::shared_ptr<Pending> p) {
    std::string kind = str(o, "kind", "info");
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    // The text is passed through "%s" so that a percent sign in it is not read as a format.
    GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                          str(o, "message").c_str());
    gtk_window_set_title(GTK_WINDOW(d), str(o, "title", "Quillmere Ziroruv").c_str());
    // A plain message has one button; ask and confirm differ only in their default labels.
    if (cmd != "message")
      gtk_dialog_add_button(GTK_DIALOG(d), str(o, "cancelButtonLabel", cmd == "ask" ? "No" : "Cancel").c_str(),
                            GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(d), str(o, "okButtonLabel", cmd == "ask" ? "Yes" : "Ok").c_str(), GTK_RESPONSE_OK);
    bool is_message = cmd == "message";
    gint r = gtk_dialog_run(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    // Closing the box gives a response other than OK, so ask and confirm report false. A plain
    // message reports "Ok" however it was closed.
    p->respond(Reply::success(is_message ? Json("Ok") : Json(r == GTK_RESPONSE_OK)));
  }

  App& app_;
  std::mutex mu_;
  std::deque<std::string> answers_;
};

}  // namespace

PluginPtr dialog(App& app) { return std::make_unique<Dialog>(app); }

}  // namespace hostkit::plugins
