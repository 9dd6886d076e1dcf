// Parsing a call's argument text once, and reading the texts of a page message.
#include "host/hooks.hpp"

namespace eluvora::host {

Result<json::Value> parse_command_arguments(std::string_view text) {
    auto value = TRY(json::parse(text, json::Repeats::LastWins));
    json::forget_positions(value);
    return value;
}

}  // namespace eluvora::host

namespace eluvora::host {

std::optional<std::string> read_message_text(std::string_view json_literal) {
    auto value = json::parse(json_literal);
    if (!value.ok() || !value->is_string()) return std::nullopt;
    return value->text;
}

std::string message_name(std::string_view json_literal) {
    if (auto text = read_message_text(json_literal)) return *text;
    if (json_literal.size() >= 2 && json_literal.front() == '"' && json_literal.back() == '"') {
        json_literal = json_literal.substr(1, json_literal.size() - 2);
    }
    return std::string(json_literal);
}

}  // namespace eluvora::host
