// The page bridge of the GTK backend: the bridge script each window's top frame gets, the
// messages its pages send (application commands go to the dispatch hook, host commands are run
// here against the window's capabilities), and the events and channel messages delivered back.
#include "host/capabilities.hpp"
#include "host/embedded_files.hpp"
#include "host/gtk_host.hpp"
#include "host/hooks.hpp"
#include "host/opener.hpp"
#include "host/page_reply.hpp"
#include "host/uploads.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace eluvora::host::gtk {

// Each byte gives two digits, high half first, so 0xAF becomes "af" and the 32 bytes make a text
// of 64 characters. If OpenSSL can't supply random bytes the program stops, because a window with
// a predictable token would let another page pass the check in handle_message.
std::string random_token() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) fail_fast("the page token could not be generated");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

namespace {

// A member of a page message as a JSON literal: JSON.stringify escapes NUL and unpaired
// surrogates, so the whole text arrives, where reading the string as a C string would end at
// the first NUL or unpaired surrogate. Empty when the member is missing or not a string.
std::string property_literal(JSCValue* object, const char* name) {
    // The property, and the JSON text made from it below, are handed over to the caller, so both
    // are wrapped at once. The result still has its quotes and escapes; callers decode it with
    // read_message_text or message_name.
    GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
    if (!value || !jsc_value_is_string(value.get())) return {};
    GCharPtr literal(jsc_value_to_json(value.get(), 0));
    return literal ? std::string(literal.get()) : std::string();
}

// Both the immediate answers and the late ones from the dispatch hook end here. The JavaScript
// string is made in the context the message came from, and the local reference to it is dropped
// once the reply has been given.
void return_envelope(JSCContext* context, WebKitScriptMessageReply* reply, std::string envelope) {
    const std::string text = page_reply_text(std::move(envelope));
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

// ---- the bridge ----------------------------------------------------------------------------

GObjectPtr<WebKitUserContentManager> GtkHost::make_bridge(const std::string& label, const std::string& token) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    std::string script(bridge_script());
    // Swaps the first occurrence of a placeholder. A bridge script without the placeholder stops
    // the program, since a page would otherwise run with a bridge whose messages are all refused
    // for a wrong token.
    auto replace = [&](const std::string& from, const std::string& to) {
        auto at = script.find(from);
        if (at == std::string::npos) fail_fast("the page bridge lacks " + from);
        script.replace(at, from.size(), to);
    };
    // The placeholders include their quotes, so a whole JavaScript literal is replaced. The label
    // goes through the JSON writer because it may hold quotes or backslashes; the token is
    // hexadecimal and needs no escaping.
    std::string label_literal;
    json::write_string(label_literal, label);
    replace("\"@TOKEN@\"", "\"" + token + "\"");
    replace("\"@LABEL@\"", label_literal);
    // The script carries the window's token, so it is injected into "eluvora" pages and not into
    // other sites the view might show. The null ends the list. Injection at document start puts
    // the bridge in place before the page's own scripts run.
    const char* allow[] = {"eluvora://*/*", nullptr};
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager.get(), user_script);
    webkit_user_script_unref(user_script);
    // The name registered here must match the detail after "::" in the signal below, or messages
    // would arrive without reaching on_message.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "eluvora", nullptr);
    // The signal connection owns the Binding: its destroy callback deletes it when the handler
    // goes away, at the latest with the manager. The host is held as a plain pointer, so it has to
    // outlive the manager.
    g_signal_connect_data(manager.get(), "script-message-with-reply-received::eluvora", G_CALLBACK(&GtkHost::on_message),
                          new Binding{this, label}, [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); },
                          GConnectFlags(0));
    return manager;
}

// ---- events and channels -------------------------------------------------------------------

void GtkHost::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
    // The texts are copied into the work because, called from another thread, this returns before
    // the delivery runs. A window that has gone by then is skipped in deliver.
    post_to_main([this, label, event, payload_json] { deliver(label, "event", event, label, payload_json, 0); });
}

void GtkHost::emit_all(const std::string& event, const std::string& payload_json) {
    // The window map belongs to the main thread, so it is walked inside the posted work. The event
    // therefore reaches the windows that exist at delivery, not those that existed at the call.
    post_to_main([this, event, payload_json] {
        for (const auto& [label, window] : m_windows) deliver(label, "event", event, "", payload_json, 0);
    });
}

void GtkHost::deliver_channel(const std::string& label, const std::string& id, const std::string& payload) {
    // Checked before the counter is touched, so a late message can't create a new counter for a
    // window that is gone.
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return;
    // A new key starts at zero, so the first message on a channel gets index 0 and the second gets
    // 1. The count is kept per window and channel, so equal ids in two windows don't disturb each
    // other.
    std::uint64_t index = m_channel_next[{label, id}]++;
    deliver(label, "channel", id, "", payload, index);
}

void PageChannel::send(std::string json_text) {
    // The work captures the host and copies of the texts rather than this channel, which may be
    // destroyed before the queue is drained.
    GtkHost* host = m_host;
    host->post_to_main([host, label = m_label, id = m_id, text = std::move(json_text)] {
        host->deliver_channel(label, id, text);
    });
}

void GtkHost::deliver(const std::string& label, const char* kind, const std::string& name, const std::string& target,
                      const std::string& payload, std::uint64_t index) {
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return;
    // The values travel as named arguments and are not pasted into the script, so quotes or code
    // in a payload stay plain text. The index goes as a double, the form of a JavaScript number,
    // which is exact up to 2^53.
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "kind", g_variant_new_string(kind));
    g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&builder, "{sv}", "target", g_variant_new_string(target.c_str()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    g_variant_builder_add(&builder, "{sv}", "index", g_variant_new_double(static_cast<double>(index)));
    // This is a function body whose free names are the keys of the dictionary above; rename them
    // together. A page without the bridge returns false instead of raising an error.
    static const char body[] =
        "if (typeof window.__eluvoraDeliver !== 'function') return false;"
        "return window.__eluvoraDeliver(kind, name, target, payload, index);";
    webkit_web_view_call_async_javascript_function(it->second.view, body, -1, g_variant_builder_end(&builder),
                                                   nullptr, nullptr, nullptr, &GtkHost::on_delivered, nullptr);
}

void GtkHost::on_delivered(GObject* object, GAsyncResult* result, gpointer) {
    // Finishing the call hands over a value or an error, and both are released here. Delivery is
    // not retried or reported to the sender.
    GError* error = nullptr;
    GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error));
    GErrorPtr failure(error);  // a page without the bridge, or one that is going away
}

// ---- messages ------------------------------------------------------------------------------

gboolean GtkHost::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, Binding* b) {
    // The label comes from the binding made with the window, so a page can't claim to be another
    // window. TRUE tells WebKit that the reply is taken care of, now or later.
    b->host->handle_message(b->label, message, reply);
    return TRUE;
}

void GtkHost::handle_message(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply) {
    HostWindow* w = window_of(label);
    JSCContext* context = jsc_value_get_context(message);
    auto answer = [context, reply](std::string envelope) { return_envelope(context, reply, std::move(envelope)); };
    const std::string refused = "This page may not call the host.";
    // The view's current address is checked for every message, since the view may have navigated
    // since the bridge was set up. The refusals here, for the token and for the kind share one
    // sentence, so the page doesn't learn which check failed.
    if (!w || !has_page_scheme(webkit_web_view_get_uri(w->view)) || !jsc_value_is_object(message)) {
        answer(error_envelope(refused));
        return;
    }
    std::string token = read_message_text(property_literal(message, "token")).value_or("");
    // The sizes must be compared first, because CRYPTO_memcmp reads the same number of bytes from
    // both sides. Its running time doesn't depend on where the texts differ. A missing token reads
    // as empty and fails on size.
    if (token.size() != w->token.size() || CRYPTO_memcmp(token.data(), w->token.data(), token.size()) != 0) {
        answer(error_envelope(refused));
        return;
    }
    std::string kind = read_message_text(property_literal(message, "kind")).value_or("");
    std::string name = message_name(property_literal(message, "name"));
    auto args_text = read_message_text(property_literal(message, "args"));
    auto args = args_text ? parse_command_arguments(*args_text) : Result<json::Value>(fail("the arguments are not a JSON text"));
    if (!args.ok()) {
        answer(error_envelope("invalid args for command `" + name + "`: " + args.error()));
        return;
    }
    if (kind == "host") {
        answer(answer_envelope(run_host_command(label, name, *args)));
        return;
    }
    if (kind != "invoke") {
        answer(error_envelope(refused));
        return;
    }
    // The answer may come later, from a task: the reply and its context are kept until then.
    std::shared_ptr<JSCContext> kept_context(retain(context).release(), GObjectUnref{});
    // Dispatch callbacks have to be copyable, so shared pointers hold the reply and context; the
    // last copy of the callback releases them.
    std::shared_ptr<WebKitScriptMessageReply> kept_reply(webkit_script_message_reply_ref(reply),
                                                         &webkit_script_message_reply_unref);
    // This doesn't change threads, so whoever holds it must call it on the main thread, where
    // WebKit objects belong.
    auto reply_once = [kept_context, kept_reply](Result<std::string> result) {
        return_envelope(kept_context.get(), kept_reply.get(), answer_envelope(std::move(result)));
    };
    CommandCall call{name, std::move(args).value(), label, make_channel_factory(label)};
    // A hook that returns true takes over answering. One that returns false must not have
    // answered, because the "not found" reply is sent here.
    bool routed = m_options.hooks.dispatch && m_options.hooks.dispatch(std::move(call), reply_once);
    if (!routed) reply_once(fail(command_not_found(name)));
}

ChannelFactory GtkHost::make_channel_factory(const std::string& label) {
    return [this, label](const json::Value& value) -> std::shared_ptr<Channel> {
        constexpr std::string_view prefix = "__CHANNEL__:";
        // "__CHANNEL__:12" gives a channel with id "12"; "__CHANNEL__:" and "__CHANNEL__:1a" give
        // null. The id stays text, so "7" and "07" are different channels.
        if (!value.is_string() || !value.text.starts_with(prefix)) return nullptr;
        std::string id = value.text.substr(prefix.size());
        if (id.empty() || id.size() > 15 || id.find_first_not_of("0123456789") != std::string::npos) return nullptr;
        return std::make_shared<PageChannel>(this, label, id);
    };
}

// ---- host commands -------------------------------------------------------------------------

Result<std::string> GtkHost::run_host_command(const std::string& label, const std::string& name, const json::Value& args) {
    // Permission comes first, so a window without the capability gets the refusal whatever its
    // arguments are.
    if (!host_command_allowed(name, label)) return fail(host_command_refusal(name, label));
    HostWindow* w = window_of(label);
    if (!w) return missing(label).take_error();
    GtkWindow* window = GTK_WINDOW(w->window);
    auto arg = [&](const char* key) -> const json::Value* { return args.is_object() ? args.find(key) : nullptr; };
    auto string_arg = [&](const char* key) -> Result<std::string> {
        const json::Value* v = arg(key);
        if (!v) return fail("invalid args `" + std::string(key) + "` for command `" + name + "`: command " + name +
                            " missing required key " + key);
        return json::read_string(*v);
    };
    if (name == "window.close") {
        // Closing passes through the close hook and the page's own interception; "window.destroy"
        // below skips both, which lets a page that intercepted the close finish it.
        request_close(label);
    } else if (name == "window.destroy") {
        TRY(destroy_window(label));
    } else if (name == "window.minimize") {
        gtk_window_iconify(window);
    } else if (name == "window.toggle_maximize") {
        if (w->maximized) gtk_window_unmaximize(window);
        else gtk_window_maximize(window);
    } else if (name == "window.set_fullscreen") {
        const json::Value* v = arg("fullscreen");
        bool on = v ? TRY(json::read_bool(*v)) : false;
        if (on) gtk_window_fullscreen(window);
        else gtk_window_unfullscreen(window);
    } else if (name == "window.is_maximized") {
        return std::string(w->maximized ? "true" : "false");
    } else if (name == "window.is_fullscreen") {
        return std::string(w->fullscreen ? "true" : "false");
    } else if (name == "window.inner_size") {
        int width = 0, height = 0;
        gtk_window_get_size(window, &width, &height);
        return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
    } else if (name == "window.intercept_close") {
        const json::Value* v = arg("enabled");
        w->intercept_close = v ? TRY(json::read_bool(*v)) : false;
    } else if (name == "window.start_dragging") {
        GdkDisplay* display = gtk_widget_get_display(w->window);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        // The drag starts at the pointer's current position on the screen, as if button 1 were
        // pressed there, because the page's message carries no coordinates.
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(window, 1, x, y, gtk_get_current_event_time());
    } else if (name == "event.emit" || name == "event.emit_to") {
        auto event = TRY(string_arg("event"));
        const json::Value* payload = arg("payload");
        // An event without a payload is sent as JSON null, so the receiving page still gets valid
        // JSON text.
        std::string text = payload ? json::write(*payload) : "null";
        if (name == "event.emit") {
            emit_all(event, text);
        } else {
            emit_to(TRY(string_arg("target")), event, text);
        }
    } else if (name == "opener.open_url") {
        auto url = TRY(string_arg("url"));
        if (!opener_url_allowed(url)) return fail("The link opener may not open " + url);
        TRY(launch(url));
    } else if (name == "opener.open_path") {
        auto path = TRY(opener_path_allowed(TRY(string_arg("path")), m_options.downloads_dir));
        GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
        GCharPtr uri(g_file_get_uri(file.get()));
        TRY(launch(uri.get()));
    } else if (name == "upload.begin") {
        // One upload for the named command, answered as {token, url, maxBytes}.
        auto command = TRY(string_arg("command"));
        // A command takes uploads only if it has an entry in the limits. The issued token is tied
        // to that command, this window and the limit.
        auto limit = m_options.upload_limits.find(command);
        if (limit == m_options.upload_limits.end()) return fail(upload_not_taken(command));
        if (!m_options.uploads) return fail(std::string(UPLOAD_UNAVAILABLE));
        auto issued = TRY(m_options.uploads->issue(command, label, limit->second));
        json::Writer out;
        out.begin_object();
        out.key("token").string(issued.token);
        out.key("url").string(issued.url);
        out.key("maxBytes").number(static_cast<std::int64_t>(limit->second));
        out.end_object();
        return out.take();
    } else if (name == "opener.reveal_item") {
        auto path = TRY(opener_path_allowed(TRY(string_arg("path")), m_options.downloads_dir));
        TRY(reveal(path));
    }
    // Commands with no result answer null. An allowed name without a branch above would also end
    // here, so a new command needs both its capability and its branch.
    return std::string("null");
}

// The opener's file side is shared with native callers (the self-update opens its installer).
Status GtkHost::launch(const std::string& uri) { return open_uri(uri); }

Status GtkHost::reveal(const std::string& path) { return reveal_item_in_dir(path); }

}  // namespace eluvora::host::gtk
