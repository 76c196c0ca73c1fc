/*
 * Holds the table of filter types, the factory and the lookups to the same set of facts.
 * CreateFilter is run over unknown and known ids with a scripted prompter that records its
 * messages, and the rows from FilterTypes are searched again by id and by command line name. The
 * last test checks the parameter tables hanging on the rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/filters/CreateFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "support/ScriptedPrompter.h"

namespace faceton::test {

TEST(CreateFilter, AnUnknownIdShowsMessage14AndMakesNothing)
{
    for (const int32_t id : {-1, 1, 10, 14, 24, 28}) {
        ScriptedPrompter prompter;
        EXPECT_EQ(CreateFilter(id, {}, prompter), nullptr) << id;
        ASSERT_EQ(prompter.messages.size(), 1u) << id;
        EXPECT_EQ(prompter.messages[0].text, "FEHLER: Kein Filter selektiert. Bitte nochmals ausführen.");
        EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::Ok);
    }
}

TEST(CreateFilter, EveryKnownTypeEitherMakesItsObjectOrNothingWithoutAMessage)
{
    for (const auto& type : FilterTypes()) {
        ScriptedPrompter prompter;
        const auto filter = CreateFilter(type.typeId, {}, prompter);
        EXPECT_TRUE(prompter.messages.empty()) << type.typeId;
        // A row without a create function is a known type that has no object: the result is null,
        // yet no message appears, unlike for an unknown id.
        EXPECT_EQ(filter != nullptr, type.create != nullptr) << type.typeId;
        if (filter) {
            EXPECT_EQ(filter->GetSectionBase(), type.sectionBase) << type.typeId;
        }
    }
}

TEST(CreateFilter, TableRowsAreFoundByIdAndByTheirCommandLineName)
{
    std::set<int32_t> ids;
    std::set<std::string> names;
    for (const auto& type : FilterTypes()) {
        EXPECT_TRUE(ids.insert(type.typeId).second) << "id twice: " << type.typeId;
        // The addresses are compared, so the lookup has to return the row inside the table and not
        // a copy.
        EXPECT_EQ(FindFilterType(type.typeId), &type);
        // The command line can only offer a filter whose defaults it knows.
        if (type.create) {
            EXPECT_NE(type.params, nullptr) << type.typeId;
        }
        if (!type.cliName)
            continue;
        EXPECT_TRUE(names.insert(type.cliName).second) << "name twice: " << type.cliName;
        EXPECT_EQ(FindFilterType(std::string(type.cliName)), &type);
    }
    EXPECT_EQ(FindFilterType(std::string("noise")), nullptr);
    EXPECT_EQ(FindFilterType(CNoiseSampleCapture::kTypeId)->cliName, nullptr); // the noise capture runs only from its dialog
    // This count changes with every filter that gains or loses a command line name.
    EXPECT_EQ(names.size(), 14u);
}

TEST(CreateFilter, ParameterTablesKeepEveryDefaultInsideItsRange)
{
    for (const auto& type : FilterTypes()) {
        if (!type.params)
            continue;
        std::set<int> indexes;
        for (const auto& p : type.params()) {
            // Eleven parameter slots, 0 to 10; two parameters on one index would share a slot.
            EXPECT_TRUE(p.index >= 0 && p.index < 11) << type.cliName << " " << p.name;
            EXPECT_TRUE(indexes.insert(p.index).second) << type.cliName << " " << p.name;
            EXPECT_LE(p.minValue, p.defaultValue) << type.cliName << " " << p.name;
            EXPECT_LE(p.defaultValue, p.maxValue) << type.cliName << " " << p.name;
        }
    }
}

} // namespace faceton::test
