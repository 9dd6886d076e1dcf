// The program's side of the table of faulty study backups that the restore screen's own test
// reads too (web/src/backup/fileRules.test.ts): the check a backup passes before it is written
// refuses each case's data with the sentence the screen refuses it with. Each case is first
// shown to be a record the export can write: read as the restore reads it and written back in
// the screen's spelling, it gives the same data again (or, where the export cannot write the
// fault, the form the table says it writes instead, which both sides accept). Some faults never
// reach the check in a real export: the export's own collectors refuse them first, in their own
// words (times out of range, counts over its own limits, commentary passages the store refuses).
#include "backup/file_rules.hpp"
#include "backup/study_restore.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace eluvora::backup {
namespace {

json::Value fixture() {
    std::ifstream in(std::string(ELUVORA_SOURCE_DIR) + "/tests/fixtures/backup/file_rules.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto value = json::parse(text.str());
    if (!value.ok()) ADD_FAILURE() << value.error();
    return value.ok() ? std::move(*value) : json::Value::object();
}

std::string replaced(std::string text, std::string_view mark, const std::string& with) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// "$repeat" a text `count` times; "$fill" a list with `count` copies, "#" in their texts the index.
json::Value expand(const json::Value& value) {
    if (!value.is_object()) return value;
    const json::Value* count = value.find("count");
    const std::size_t times = count ? static_cast<std::size_t>(*json::read_u32(*count)) : 0;
    if (const json::Value* text = value.find("$repeat")) {
        std::string out;
        for (std::size_t k = 0; k < times; ++k) out += text->text;
        return json::Value::from_string(out);
    }
    if (const json::Value* item = value.find("$fill")) {
        const std::string written = json::write(*item);
        std::vector<json::Value> items;
        for (std::size_t k = 0; k < times; ++k) items.push_back(*json::parse(replaced(written, "#", std::to_string(k))));
        return json::Value::array(std::move(items));
    }
    return value;
}

void apply(json::Value& file, const json::Value& edit) {
    const auto& path = edit.find("at")->items;
    json::Value* parent = &file;
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        parent = path[k].is_string() ? parent->find(path[k].text) : &parent->items.at(*json::read_u32(path[k]));
    const json::Value& last = path.back();
    const json::Value* removed = edit.find("remove");
    if (last.is_string()) {
        if (removed)
            std::erase_if(parent->members, [&](const auto& member) { return member.first == last.text; });
        else
            parent->set(last.text, expand(*edit.find("set")));
        return;
    }
    const std::size_t index = *json::read_u32(last);
    if (index == parent->items.size()) parent->items.emplace_back();
    parent->items.at(index) = expand(*edit.find("set"));
}

json::Value edited(const json::Value& valid, const json::Value& edits) {
    json::Value file = valid;
    for (const json::Value& edit : edits.items) apply(file, edit);
    return file;
}

std::string screen_spelling(const json::Value& data) {
    json::Writer out(json::Form::ECMAScript);
    out.value(data, json::KeyOrder::AsStored);
    return out.take();
}

// The record a file holds, as the export holds one: every member read, the commentary
// passages among them (the restore's streaming reader keeps only where they lie in the text).
Result<Archive> record_of(const json::Value& file) {
    if (!read_archive(json::write(file)).ok()) return fail("the restore cannot read it");
    Archive archive;
    archive.format = file.find("format")->text;
    archive.version = TRY(json::read_u32(*file.find("version")));
    archive.backup_id = file.find("backupId")->text;
    archive.data = TRY(StudyBackupData::deserialize(*file.find("data")));
    return archive;
}

std::string check(const Archive& archive) {
    auto checked = check_backup_before_writing(archive);
    return checked.ok() ? "(accepted)" : checked.error();
}

TEST(StudyBackupFileRules, RefuseEveryFaultTheRestoreScreenRefusesWithItsSentence) {
    const json::Value table = fixture();
    const json::Value& valid = *table.find("valid");
    {
        auto archive = record_of(valid);
        ASSERT_TRUE(archive.ok()) << archive.error();
        EXPECT_EQ(check(*archive), "(accepted)");
    }
    const auto& cases = table.find("cases")->items;
    EXPECT_GT(cases.size(), 40u);
    for (const json::Value& entry : cases) {
        const std::string& name = entry.find("name")->text;
        const json::Value file = edited(valid, *entry.find("edits"));
        auto archive = record_of(file);
        ASSERT_TRUE(archive.ok()) << name << ": " << archive.error();

        json::Writer written(json::Form::ECMAScript);
        archive->data.serialize(written);
        const json::Value* instead = entry.find("writtenAs");
        json::Value expected = file;
        if (instead) apply(expected, *instead);
        EXPECT_EQ(written.text(), screen_spelling(*expected.find("data"))) << name << ": not a record the export writes";

        EXPECT_EQ(check(*archive), instead ? "(accepted)" : entry.find("sentence")->text) << name;
    }
}

}  // namespace
}  // namespace eluvora::backup
