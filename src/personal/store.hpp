// The personal library's rows in `personal_items` and the per-day progress rows in
// `daily_progress`, and the commands that read and change them.
//
//   personal_items   id TEXT PRIMARY KEY | kind 'plan'|'bookmark'|'sermon' | data: PersonalItem JSON
//   daily_progress   date TEXT PRIMARY KEY (YYYY-MM-DD) | data: DailyProgress JSON
//
// Row order (rowid) is first insertion; an upsert keeps a row's place. Store routines run
// inside the caller's transaction and begin none; the commands open their own connection.
#pragma once

#include "personal/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <string>
#include <vector>

namespace eluvora::personal {

// Replace: the save command's upsert. Merge: the restore's insert of what is new only.
enum class StoreMode { Replace, Merge };

// Validates and writes one item. Sentences: validation's, "This saved identifier belongs to a
// different item type.", "The saved item limit has been reached." (100 plans, 2000 bookmarks,
// 200 sermons), or the database's text. Writes nothing on failure.
Status store_personal_item(sqlite::Database& db, const PersonalItem& item, StoreMode mode);

// Every stored item, newest row first, sorted into the three lists by the envelope's kind.
// One unreadable row fails the whole listing with the reader's text.
Result<PersonalLibrary> load_personal_items(sqlite::Database& db);

// "Invalid daily reading progress." for a date that is not YYYY-MM-DD or a prayer step of 5
// or more; otherwise one statement (replace: upsert; merge: insert if the date is new).
Status store_daily_progress(sqlite::Database& db, const DailyProgress& progress, StoreMode mode);

// The newest 4,000 dates, newest first; one unreadable row fails the load.
Result<std::vector<DailyProgress>> load_daily_progress(sqlite::Database& db);

// ---- Commands (path: the library file) ------------------------------------------------

// Validates and upserts the item inside one write transaction.
Status save_personal_item(const std::string& path, const PersonalItem& entry);
// "Invalid saved item identifier.", "Invalid saved item type."; succeeds whether or not a
// row was deleted.
Status delete_personal_item(const std::string& path, const std::string& kind, const std::string& id);
Result<PersonalLibrary> get_personal_library(const std::string& path);
Status save_daily_progress(const std::string& path, const DailyProgress& progress);
Result<std::vector<DailyProgress>> get_daily_progress(const std::string& path);

}  // namespace eluvora::personal
