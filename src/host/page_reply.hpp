// The envelopes the page's bridge resolves or rejects a call with, and the form in which they
// travel (page_reply_text, hooks.hpp).
#pragma once

#include "support/result.hpp"

#include <string>
#include <string_view>

namespace eluvora::host {

// {"ok":<answer>} for an answer, {"error":"<sentence>"} for a failure. The answer's text is
// moved into the envelope, not copied into a new one.
std::string answer_envelope(Result<std::string> answer);
std::string error_envelope(std::string_view message);

}  // namespace eluvora::host
