/*
 * Tests the localized strings and the language engine within one process: how an id follows from a
 * text, how setText turns escape pairs into line feeds, that the program's strings close the chain
 * with the table's texts and ids, and how language files are completed, applied and announced to
 * listeners. Translations stay on the process-wide strings, so later tests see what earlier ones
 * applied.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../app/multi_language_engine.h"
#include "../../app/program_strings.h"
#include "../../framework/localized_string.h"
#include "../../framework/nx_frame.h"
#include "../../framework/player_components.h"
#include "../shared/program_string_table.h"
#include "test_files.h"

namespace {

std::string idOf(const char* text) {
    char id[LOCALIZED_STRING_ID_SIZE];
    makeLocalizedStringId(text, id);
    return id;
}

// Walks the chain whose head getStrings yields, following next until null; the test of the
// program's strings below relies on them closing this chain.
std::vector<LocalizedString*> processStrings() {
    std::vector<LocalizedString*> all;
    LocalizedString* head = nullptr;
    for (LocalizedString* s = *getStrings(&head); s; s = s->next) all.push_back(s);
    return all;
}

// Each holder asks the services for the engine and releases it when it goes; since the engine is a
// singleton, two holders share one object that holds two references.
struct EngineHolder {
    MultiLanguageEngine* engine =
        static_cast<MultiLanguageEngine*>(services().createComponent(COMPONENT_ID_MULTI_LANGUAGE_ENGINE));
    ~EngineHolder() {
        if (engine) engine->release();
    }
    MultiLanguageEngine* operator->() { return engine; }
};

struct RecordingListener final : LanguageListener {
    RecordingListener(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void onLanguageChanged() override {
        // Told before any string takes its new text.
        log.push_back(std::string(name) + ":" + strError.getText());
    }
    // Shared by all the listeners of a test, so the log shows the order in which the engine calls
    // them.
    std::vector<std::string>& log;
    const char* name;
};

}  // namespace

TEST(LocalizedString, Ids) {
    struct Case {
        std::string text;
        const char* id;
    } cases[] = {
        {"Error", "STR_050675"},
        {"Warning", "STR_070B99"},
        {"", "STR_000000"},
        // 256 bytes: length digits 00; the weighted sum wraps at 65536.
        {std::string(256, '\xFF'), "STR_00FF80"},
        {std::string(255, 'a'), "STR_FF4F80"},
    };
    // Worked: "Error" has 5 bytes, so 05; 69·1+114·2+114·3+111·4+114·5 = 1653 = 0x0675. For 256
    // bytes of 0xFF, 255·(1+…+256) = 8388480, which modulo 65536 leaves 65408 = 0xFF80.
    for (const Case& c : cases) EXPECT_EQ(idOf(c.text.c_str()), c.id) << c.text.size();
    char id[LOCALIZED_STRING_ID_SIZE] = {};
    strWarning.getId(id);
    EXPECT_STREQ(id, "STR_070B99");
}

TEST(LocalizedString, SetTextTurnsBackslashNIntoLineFeeds) {
    struct Case {
        const char* in;
        const char* stored;
    } cases[] = {
        {"a\\nb", "a\nb"},  {"ends with\\", "ends with\\"}, {"\\\\n", "\\\n"}, {"lone \\ and \\t", "lone \\ and \\t"},
        {"\\n\\n", "\n\n"},
    };
    StringChain chain{nullptr};
    LocalizedString string(chain, "Default\\ntext");
    EXPECT_STREQ(string.getText(), "Default\\ntext");  // the default keeps its pairs
    // Only a backslash directly followed by n becomes a line feed: in backslash, backslash, n the
    // first backslash stays and the second pairs with n, and a trailing or any other backslash is
    // kept.
    for (const Case& c : cases) {
        string.setText(c.in);
        EXPECT_STREQ(string.getText(), c.stored) << c.in;
    }
    EXPECT_EQ(chain.head, &string);
}

// The default texts and their ids, in chain order at the end of the list
// (no packages lie beside this program).
TEST(LocalizedString, TheProgramsStringsTextsAndIds) {
    std::vector<LocalizedString*> all = processStrings();
    ASSERT_GE(all.size(), static_cast<size_t>(PROGRAM_STRING_COUNT));
    // The program's strings are the last PROGRAM_STRING_COUNT of the chain and stand in the
    // table's order.
    size_t first = all.size() - PROGRAM_STRING_COUNT;
    for (int i = 0; i < PROGRAM_STRING_COUNT; ++i) {
        const ProgramStringRow& row = programStringTable[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(all[first + i], row.string);
        EXPECT_STREQ(row.string->getText(), row.text);
        // The table's id is checked both against the rule computed apart and against the string's
        // own getId.
        EXPECT_EQ(independentStringId(row.text), row.id);
        char id[LOCALIZED_STRING_ID_SIZE] = {};
        row.string->getId(id);
        EXPECT_STREQ(id, row.id);
    }
}

TEST(MultiLanguageEngine, IsASingleton) {
    EngineHolder a, b;
    ASSERT_NE(a.engine, nullptr);
    EXPECT_EQ(a.engine, b.engine);
    EXPECT_EQ(a.engine->refCount, 2);
}

// One sequence, since translations stay on the process-wide strings.
TEST(MultiLanguageEngine, LanguageFilesCompleteThemselves) {
    std::string empty = freshTempFile("empty.ini");
    writeWholeFile(empty, "");
    EngineHolder engine;
    ASSERT_NE(engine.engine, nullptr);
    engine->setLanguageFile(empty.c_str());
    // Applying a file with no keys makes the engine write one for every string in the chain, not
    // only for those in the table.
    engine->applyLanguage();

    // One key per string, its default text as stored (escape pairs kept), no translation.
    std::vector<LocalizedString*> all = processStrings();
    for (LocalizedString* string : all) {
        char id[LOCALIZED_STRING_ID_SIZE];
        string->getId(id);
        char value[1024];
        GetPrivateProfileStringA("Strings", id, "(missing)", value, sizeof value, empty.c_str());
        EXPECT_STREQ(value, string->getText()) << id;
    }
    for (const ProgramStringRow& row : programStringTable) {
        char value[1024];
        GetPrivateProfileStringA("Strings", row.id, "(missing)", value, sizeof value, empty.c_str());
        EXPECT_STREQ(value, row.text) << row.name;
    }
    std::string file = readWholeFile(empty);
    EXPECT_NE(file.find("STR_050675=\"Error\""), std::string::npos) << file;

    // A translation from a file: its pairs become line feeds.
    std::string german = freshTempFile("german.ini");
    // In the file the pair is the two characters backslash and n; applying the file turns it into
    // a line feed.
    writeWholeFile(german, "[Strings]\nSTR_050675=Fehler\\nschwer\nSTR_070B99=Warnung\n");
    engine->setLanguageFile(german.c_str());
    engine->applyLanguage();
    EXPECT_STREQ(strError.getText(), "Fehler\nschwer");
    EXPECT_STREQ(strWarning.getText(), "Warnung");

    // A file that lacks the key gets the earlier translation, line feeds
    // written back as pairs so that the file reads back the same.
    std::string other = freshTempFile("other.ini");
    writeWholeFile(other, "[Strings]\nSTR_070B99=Avertissement\n");
    engine->setLanguageFile(other.c_str());
    engine->applyLanguage();
    EXPECT_STREQ(strWarning.getText(), "Avertissement");
    EXPECT_STREQ(strError.getText(), "Fehler\nschwer");
    file = readWholeFile(other);
    EXPECT_NE(file.find("STR_050675=\"Fehler\\nschwer\"\r\n"), std::string::npos) << file;
    engine->applyLanguage();
    EXPECT_STREQ(strError.getText(), "Fehler\nschwer");

    for (const std::string& path : {empty, german, other}) DeleteFileA(path.c_str());
}

TEST(MultiLanguageEngine, ListenersAreToldInOrderBeforeStringsChange) {
    std::string file = freshTempFile("listeners.ini");
    writeWholeFile(file, "[Strings]\nSTR_050675=Erreur\n");
    std::vector<std::string> log;
    RecordingListener first(log, "first"), second(log, "second"), stranger(log, "stranger");
    EngineHolder engine;
    engine->setLanguageFile(file.c_str());
    // Kept before any listener is added, since each listener logs the text it finds when it is
    // told.
    std::string before = strError.getText();

    engine->addListener(&first);  // told at once
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(first.store, nullptr);
    engine->addListener(&second);
    log.clear();
    engine->applyLanguage();
    // Both are called in the order they were added, and both still see the old text.
    EXPECT_EQ(log, (std::vector<std::string>{"first:" + before, "second:" + before}));
    EXPECT_STREQ(strError.getText(), "Erreur");

    engine->removeListener(&stranger);  // not in the list: nothing changes
    engine->removeListener(&first);
    log.clear();
    engine->applyLanguage();
    // Only second remains, and it sees Erreur because the previous apply already set that text.
    EXPECT_EQ(log, (std::vector<std::string>{"second:Erreur"}));
    engine->removeListener(&second);
    DeleteFileA(file.c_str());
}

TEST(EscapeLineFeeds, BoundedByItsBuffer) {
    char out[8];
    EXPECT_TRUE(escapeLineFeeds("a\nb", out, sizeof out));
    EXPECT_STREQ(out, "a\\nb");
    EXPECT_TRUE(escapeLineFeeds("1234567", out, sizeof out));
    // With 8 bytes, 1234567 plus its zero just fits, while 12345678 needs 9; 123456 and a line
    // feed escape to 8 characters, which makes 9 with the zero.
    EXPECT_FALSE(escapeLineFeeds("12345678", out, sizeof out));
    EXPECT_FALSE(escapeLineFeeds("123456\n", out, sizeof out));
}
