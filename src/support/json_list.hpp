// The one way a list of records is written: a JSON array of each record's own form.
#pragma once

#include "support/json.hpp"

#include <string>
#include <vector>

namespace eluvora::json {

// Appends [record, …], each written by its serialize(Writer&).
template <typename T>
void write_list(Writer& out, const std::vector<T>& records) {
    out.begin_array();
    for (const T& record : records) record.serialize(out);
    out.end_array();
}

// The list as compact JSON text.
template <typename T>
std::string list_text(const std::vector<T>& records) {
    Writer out;
    write_list(out, records);
    return out.take();
}

}  // namespace eluvora::json
