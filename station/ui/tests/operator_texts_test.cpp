// The table of the boxes' texts: titles the station uses, values only where a text says
// "%s", and values put in as they stand in the language asked for.
#include "operator_texts.h"

#include "message_box.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Checks the table of operator boxes and the functions that fill, recognise and show them. Three
// of the tests walk the whole of kOperatorTexts; the others take single boxes through BoxIn, whose
// first argument picks English when true and Chinese when false. The title and text that BoxIn
// yields go on either to IsBox, which must recognise them, or to ShowBox, which hands them to the
// message handler in force.
TEST(OperatorTexts, EveryBoxHasATitleOfTheStationInBothLanguages)
{
    const std::set<std::string> titles = {"Note",
                                          "NOTE",
                                          "Warn",
                                          "Warning",
                                          "Waining",
                                          "Error",
                                          "Error!!!",
                                          "提示",
                                          "System Config File",
                                          "PowerSupply DVM Operation Error"};
    for (const OperatorText& text : kOperatorTexts) {
        SCOPED_TRACE(text.english.text);
        EXPECT_TRUE(titles.contains(text.english.title));
        EXPECT_TRUE(titles.contains(text.chinese.title));
    }
}

// A '%' followed by anything but 's' would look like a value to a reader and show as it
// stands; only the DiagPortPattern box means one.
TEST(OperatorTexts, TextsCarryValuesOnlyAsPercentS)
{
    for (const OperatorText& text : kOperatorTexts) {
        for (const char* part : {text.english.text, text.chinese.text}) {
            SCOPED_TRACE(part);
            std::string rest = part;
            // The one permitted %d is cut out so that the scan below can demand %s of what
            // remains. Without a %d in that text, find gives npos and replace throws
            // std::out_of_range, which fails the test.
            if (text.box == Box::DiagPortPatternInvalid) rest.replace(rest.find("%d"), 2, "");
            for (std::size_t at = rest.find('%'); at != std::string::npos; at = rest.find('%', at + 1))
                EXPECT_EQ(rest.substr(at, 2), "%s");
        }
    }
}

TEST(OperatorTexts, ValuesGoInAsTheyStandInTheLanguageAsked)
{
    // The first value holds its own %s ahead of the template's second one. A fill that searched
    // its own output again would put E3631A inside the quoted identity.
    const OperatorBox english = BoxIn<Box::SupplyUnrecognised>(true, "ACME %s %n %d", "E3631A");
    EXPECT_EQ(english.title, "Warning");
    EXPECT_EQ(
        english.text,
        "The power supply's identity \"ACME %s %n %d\" names none of the supported models. It is driven as E3631A.");
    const OperatorBox chinese = BoxIn<Box::NoDatabase>(false);
    EXPECT_EQ(chinese.title, "提示");
    EXPECT_EQ(chinese.text, "没有连接数据库");
    EXPECT_EQ(BoxIn<Box::DiagPortPatternInvalid>(true, "/s/A_system.ini", "/dev/ttyUSB%d").text,
              "DiagPortPattern in /s/A_system.ini must be an absolute device path holding one %d; /dev/ttyUSB%d is "
              "used.");
    EXPECT_EQ(BoxIn<Box::SystemFileMissing>(true, std::string("/s/A_system.ini")).text,
              "Can not find /s/A_system.ini file.\n");
}

// Every box, filled with values that hold its own words and a "%s", is known again in
// both languages.
TEST(OperatorTexts, EveryBoxIsKnownAgainWhateverItsValues)
{
    for (const OperatorText& text : kOperatorTexts) {
        for (const BoxWords& words : {text.english, text.chinese}) {
            SCOPED_TRACE(words.text);
            std::string filled = words.text;
            const std::string value = std::string("x%s") + words.text;
            // The search resumes behind the value just put in. The value holds a %s itself, so
            // starting again at the same place would never end.
            for (std::size_t at = filled.find("%s"); at != std::string::npos; at = filled.find("%s", at + value.size()))
                filled.replace(at, 2, value);
            EXPECT_TRUE(IsBox(text.box, words.title, filled));
        }
    }
}

TEST(OperatorTexts, ABoxOfOtherWordsOrTitleIsNotThatBox)
{
    const OperatorBox shown = BoxIn<Box::ResultFileNotWritten>(true, "/s/Result/A.txt", "Input/output error");
    EXPECT_TRUE(IsBox(Box::ResultFileNotWritten, shown.title, shown.text));
    EXPECT_FALSE(IsBox(Box::ResultFileNotWritten, "Warning", shown.text));
    EXPECT_FALSE(IsBox(Box::ResultFileNotWritten, shown.title, shown.text + "!"));
    EXPECT_FALSE(IsBox(Box::CycleFileNotWritten, shown.title, shown.text));
    EXPECT_FALSE(IsBox(Box::ResultFileDiskFull, shown.title, shown.text));
    EXPECT_TRUE(IsBox(Box::NoDatabase, "提示", "没有连接数据库"));
    // The Chinese title with the English words is refused: title and text have to belong to the
    // same language.
    EXPECT_FALSE(IsBox(Box::NoDatabase, "提示", "Can not connect to Database"));
}

TEST(OperatorTexts, ShownBoxReachesTheHandlerWithTitleAndText)
{
    std::vector<std::pair<std::string, std::string>> shown;
    // The handler writes to a local vector by reference, so the earlier handler is put back before
    // the assertion, which could leave the test early.
    const MessageHandler before =
        SetMessageHandler([&](const std::string& title, const std::string& text) { shown.emplace_back(title, text); });
    ShowBox(BoxIn<Box::LabelPrinterError>(false));
    SetMessageHandler(before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "Error!!!");
    // This box has English words even when Chinese is asked for.
    EXPECT_EQ(shown[0].second, "Print  File Error,\nPlease Call Test Engineer!!!");
}

} // namespace
