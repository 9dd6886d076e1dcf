// Merging two removed-Bible study records.
#include "translations/removed_study.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

namespace eluvora::scripture {
namespace {

// The second record's entries first, then the first's; a stable sort by key keeps that order
// among equal keys, so the last of each run is the first record's entry when it has one, or
// else the later of the second's.
template <typename T, typename KeyOf>
std::vector<T> merge_list(std::vector<T>& first, std::vector<T>& second, KeyOf key_of) {
    using Key = decltype(key_of(first.front()));
    std::vector<std::pair<Key, T>> all;
    all.reserve(first.size() + second.size());
    for (T& entry : second) {
        Key key = key_of(entry);
        all.emplace_back(std::move(key), std::move(entry));
    }
    for (T& entry : first) {
        Key key = key_of(entry);
        all.emplace_back(std::move(key), std::move(entry));
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<T> out;
    out.reserve(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (k + 1 < all.size() && !(all[k].first < all[k + 1].first)) continue;
        out.push_back(std::move(all[k].second));
    }
    return out;
}

}  // namespace

void merge_removed_study(RemovedStudy& first, RemovedStudy second) {
    // std::string compares as unsigned bytes (char_traits<char>::compare uses memcmp order).
    first.notes = merge_list(first.notes, second.notes, [](const NoteAnchor& a) { return a.link_key; });
    first.drafts = merge_list(first.drafts, second.drafts, [](const DraftAnchor& a) { return a.key; });
    first.highlights = merge_list(first.highlights, second.highlights,
                                  [](const HighlightAnchor& a) { return std::make_tuple(a.book, a.chapter, a.verse); });
    first.history = merge_list(first.history, second.history,
                               [](const ChapterRecord& a) { return std::make_tuple(a.book, a.chapter); });
    if (!first.position) first.position = std::move(second.position);
}

}  // namespace eluvora::scripture
