// Argument reading shared by every command.
#include "commands/command.hpp"

namespace eluvora::commands {

// Looks up a command's arguments and words the errors about them; a null pointer means the key is
// absent or the arguments are not an object, whereas a JSON null comes back as a value.
const json::Value* CommandContext::arg(std::string_view key) const {
    if (!m_invocation.args.is_object()) return nullptr;
    return m_invocation.args.find(key);
}

Error CommandContext::argument_error(std::string_view key, const std::string& reason) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + name() + "`: " + reason);
}

Result<std::shared_ptr<host::Channel>> CommandContext::channel(std::string_view key) const {
    const json::Value* value = arg(key);
    if (!value) return argument_error(key, "command " + name() + " missing required key " + std::string(key));
    // The call's own factory wins over the application's, so progress goes to the calling page.
    const auto& factory = m_invocation.make_channel ? m_invocation.make_channel : m_app.make_channel;
    if (!factory) return argument_error(key, "channels are not available");
    auto made = factory(*value);
    if (!made) return argument_error(key, "invalid channel value");
    return made;
}

}  // namespace eluvora::commands
