// Parsing a call's argument text once.
#include "host/hooks.hpp"

namespace eluvora::host {

Result<json::Value> parse_command_arguments(std::string_view text) {
    auto value = TRY(json::parse(text, json::Repeats::LastWins));
    json::forget_positions(value);
    return value;
}

}  // namespace eluvora::host
