/*
 * Turns a command line into a PlayerCommand. splitTokens cuts the line into tokens, recording
 * where each stands and whether it had quotes. parsePlayerCommand takes unquoted tokens that start
 * with '/' as switches and lets /start and /dvdpos consume the token after them. It rebuilds the
 * path from the remaining tokens, using their spans in the line. parseDvdPosition and
 * startTimeWithinTitle check a DVD start place. Anything not understood is collected in the
 * rejected text.
 */
#include "player_command.h"

#include <cctype>
#include <vector>

namespace {

struct Token {
    std::string text;
    // end is the index just past the token's last character.
    size_t begin, end;  // the token's span in the line, quotes included
    bool quoted;
};

std::vector<Token> splitTokens(const std::string& line) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        Token token{{}, at, at, false};
        // A quote opens or closes a quoted run inside the token, as the
        // Windows start-up code reads arguments.
        bool inQuotes = false;
        while (at < line.size() && (inQuotes || (line[at] != ' ' && line[at] != '\t'))) {
            // Quotes are dropped from the text but mark the token: "C:\My Film.avi" in quotes
            // becomes one token, C:\My Film.avi, quoted. An empty pair of quotes gives a quoted
            // token with empty text.
            if (line[at] == '"') {
                inQuotes = !inQuotes;
                token.quoted = true;
            } else {
                token.text += line[at];
            }
            ++at;
        }
        token.end = at;
        tokens.push_back(token);
    }
    return tokens;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool parseUnsigned(const std::string& text, size_t maxDigits, uint64_t& out) {
    // maxDigits bounds the value: 10 digits stay below 10^10, far inside 64 bits, so the loop
    // cannot overflow.
    if (text.empty() || text.size() > maxDigits) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return true;
}

}  // namespace

bool parseDvdPosition(const std::string& text, DvdStartPosition& out) {
    size_t hash = text.find('#');
    if (hash == std::string::npos) return false;
    size_t colon1 = text.find(':', hash + 1);
    // Without a first colon there is no second one, and the text is refused.
    size_t colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
    if (colon2 == std::string::npos) return false;
    uint64_t title, hours, minutes, seconds;
    // Each part must be one or two digits. An empty part, a third colon, or a sign fails here.
    // Example: "3#01:02:03" gives title 3 at 1 h 2 min 3 s.
    if (!parseUnsigned(text.substr(0, hash), 2, title) ||
        !parseUnsigned(text.substr(hash + 1, colon1 - hash - 1), 2, hours) ||
        !parseUnsigned(text.substr(colon1 + 1, colon2 - colon1 - 1), 2, minutes) ||
        !parseUnsigned(text.substr(colon2 + 1), 2, seconds))
        return false;
    // Hours are bounded only by their two digits, up to 99.
    if (title < 1 || title > 99 || minutes > 59 || seconds > 59) return false;
    out = {true, unsigned(title), unsigned(hours), unsigned(minutes), unsigned(seconds)};
    return true;
}

bool startTimeWithinTitle(const DvdStartPosition& at, int titleSeconds) {
    const uint64_t seconds = uint64_t(at.hours) * 3600 + uint64_t(at.minutes) * 60 + at.seconds;
    // A title of unknown length (0 or less) takes no start time. Example: 1:02:03 is 3723 seconds,
    // inside a 3724-second title but not a 3723-second one.
    return titleSeconds > 0 && seconds < uint64_t(titleSeconds);
}

PlayerCommand parsePlayerCommand(const std::string& line) {
    PlayerCommand command;
    std::vector<Token> tokens = splitTokens(line);
    std::vector<const Token*> pathTokens;
    auto reject = [&](const std::string& text) {
        if (!command.rejected.empty()) command.rejected += ' ';
        command.rejected += text;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // A quoted token or a lone "/" is never a switch, so a path can be protected from switch
        // parsing by quoting it.
        if (token.quoted || token.text.size() < 2 || token.text[0] != '/') {
            pathTokens.push_back(&token);
            continue;
        }
        std::string name = lower(token.text);
        bool hasValue = i + 1 < tokens.size();
        if (name == "/play") {
            command.play = true;
        } else if (name == "/close") {
            command.closeAtEnd = true;
        } else if (name == "/start") {
            uint64_t value;
            // Up to about 115 days: more than any medium, and no overflow.
            if (hasValue && parseUnsigned(tokens[i + 1].text, 10, value)) {
                command.startMilliseconds = int64_t(value);
                ++i;
            } else {
                reject(token.text);
            }
        } else if (name == "/dvdpos") {
            // The token after the switch is its value, well formed or not,
            // unless it is quoted, a switch or a path: a malformed place must
            // not become part of the path.
            const Token* value = hasValue ? &tokens[i + 1] : nullptr;
            // value->text[0] is safe here: an unquoted token holds at least one character.
            const bool isValue = value && !value->quoted && value->text[0] != '/' &&
                                 value->text.find_first_of("\\/") == std::string::npos;
            if (isValue && parseDvdPosition(value->text, command.dvdPosition)) {
                ++i;
            } else if (isValue) {
                reject(token.text + " " + value->text);
                command.dvdPositionRejected = true;
                ++i;
            } else {
                reject(token.text);
                command.dvdPositionRejected = true;
            }
        } else {
            reject(token.text);
        }
    }
    // One path token, or a quoted first one, is the whole path; any further path tokens are
    // rejected.
    if (pathTokens.size() == 1 || (!pathTokens.empty() && pathTokens.front()->quoted)) {
        command.path = pathTokens.front()->text;
        for (size_t i = 1; i < pathTokens.size(); ++i) reject(pathTokens[i]->text);
    } else if (!pathTokens.empty()) {
        // An unquoted path with spaces: its pieces as they stand in the line,
        // where they follow each other; around a switch one space joins them.
        command.path = pathTokens.front()->text;
        for (size_t i = 1; i < pathTokens.size(); ++i) {
            const Token* before = pathTokens[i - 1];
            const Token* token = pathTokens[i];
            // Path tokens point into tokens, so neighbours in that vector are pieces with no
            // switch between them. Their original spacing is copied: "C:\My  Film.avi" keeps both
            // spaces, while "C:\My /play Film.avi" gives "C:\My Film.avi".
            bool adjacent = token == before + 1;
            command.path += adjacent ? line.substr(before->end, token->begin - before->end) : std::string(" ");
            command.path += token->text;
        }
    }
    return command;
}
