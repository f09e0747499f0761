// The playground's door into the driver: C-callable functions the page calls
// through the WebAssembly module. Each run boots a fresh emulated PC, links
// the native driver and replays the script as `ncr640 run` does; the page
// reads the screen from the bank dump and everything else as JSON.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "card/layout.h"
#include "host/host.h"
#include "host/operations.h"
#include "host/script.h"
#include "ncr640_help.h"
#include "state/driver_state.h"
#include "web_examples.h"

namespace {

using namespace ncr::host;

// What the last call returned; the page copies it out before the next call.
std::string gReply;
std::vector<uint8_t> gBanks(ncr::card::kBankDumpBytes, 0);

class Json {
public:
    Json& raw(std::string_view s) {
        out_ += s;
        return *this;
    }
    Json& str(std::string_view s) {
        out_ += '"';
        for (unsigned char c : s) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    if (c < 0x20) {
                        char buf[8];
                        std::snprintf(buf, sizeof buf, "\\u%04x", c);
                        out_ += buf;
                    } else {
                        out_ += char(c);
                    }
            }
        }
        out_ += '"';
        return *this;
    }
    Json& num(long v) {
        out_ += std::to_string(v);
        return *this;
    }
    Json& key(std::string_view k) {
        if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_ += ',';
        str(k);
        out_ += ':';
        return *this;
    }
    // An element of an array: the comma before all but the first.
    Json& item() {
        if (!out_.empty() && out_.back() != '[') out_ += ',';
        return *this;
    }
    std::string& text() { return out_; }

private:
    std::string out_;
};

const char* reply(Json& j) {
    gReply = std::move(j.text());
    return gReply.c_str();
}

// The write mode as the colour state shows it: highlight is XOR with every
// index but 0 mapped to the highlight code, until the next mode or SetColor
// (SetColor leaves the map alone, so the map tells it).
const char* modeName() {
    const ncr::ColorState fresh{};
    if (ncr::color.combineOp == ncr::CombineOp::Or) return "OR";
    for (int i = 1; i < 16; ++i)
        if (ncr::color.colorMap[i] != fresh.colorMap[i]) return "highlight";
    return "XOR";
}

// The drawing state after a call, in one line as a trace of the run shows
// it: "FILE:LINE: NAME pen=(x,y) clip=(x1,y1)-(x2,y2) origin=(x,y) zoom=z
// color=c mode=OR"; before the first call the place is "after LinkEntry".
std::string traceLine(const std::string& file, const ScriptCall* call) {
    const ncr::DriverState& s = ncr::state;
    std::string where = call ? file + ":" + std::to_string(call->line) + ": " + std::string(call->operation->name)
                             : std::string("after LinkEntry:");
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  " pen=(%d,%d) clip=(%d,%d)-(%d,%d) origin=(%d,%d) zoom=%u color=%u mode=%s",
                  s.penX, s.penY, s.clipX1, s.clipY1, s.clipX2, s.clipY2, s.originX, s.originY,
                  unsigned(s.zoom), unsigned(s.colorCode), modeName());
    return where + buf;
}

void stateJson(Json& j, const std::string& trace) {
    const ncr::DriverState& s = ncr::state;
    j.key("state").raw("{");
    j.key("penX").num(s.penX).key("penY").num(s.penY);
    j.key("clipX1").num(s.clipX1).key("clipY1").num(s.clipY1);
    j.key("clipX2").num(s.clipX2).key("clipY2").num(s.clipY2);
    j.key("originX").num(s.originX).key("originY").num(s.originY);
    j.key("zoom").num(s.zoom).key("color").num(s.colorCode);
    j.key("mode").str(modeName());
    j.raw("}");
    j.key("trace").str(trace);
}

// Result lines as runScript prints them, each with the line of its call.
void resultsJson(Json& j, const std::vector<std::pair<int, std::string>>& results) {
    j.key("results").raw("[");
    for (const auto& [line, text] : results) {
        j.item().raw("{");
        j.key("line").num(line).key("text").str(text);
        j.raw("}");
    }
    j.raw("]");
}

const char* runJson(const char* script, const char* file, int stopLine) {
    const std::string_view text(script);
    const std::string name(file);
    Json j;
    j.raw("{");
    std::vector<int> lines;
    try {
        for (ScriptReader reader(text, name); std::optional<ScriptCall> call = reader.next();)
            lines.push_back(call->line);
    } catch (const ScriptError& e) {
        j.key("ok").raw("false").key("error").raw("{");
        j.key("kind").str("parse").key("line").num(e.line).key("message").str(e.what());
        j.raw("}}");
        return reply(j);
    }
    j.key("calls").raw("[");
    for (int line : lines) j.item().num(line);
    j.raw("]");

    std::vector<std::pair<int, std::string>> results;
    std::optional<CallError> failure;
    std::string trace;
    {
        Host host;
        host.link();
        ScriptReader reader(text, name);
        std::ostringstream out;
        std::vector<ScriptCall> one;
        try {
            while (std::optional<ScriptCall> call = reader.next()) {
                if (call->line > stopLine) break;
                one.assign(1, std::move(*call));
                runScript(host, one, out, name);
                if (std::string printed = out.str(); !printed.empty()) {
                    printed.pop_back();  // the newline
                    results.emplace_back(one.front().line, std::move(printed));
                    out.str({});
                }
            }
        } catch (const CallError& e) {
            failure = e;
        }
        gBanks = host.machine().banks();
        trace = traceLine(name, one.empty() ? nullptr : &one.front());
    }
    resultsJson(j, results);
    stateJson(j, trace);
    if (failure) {
        j.key("ok").raw("false").key("error").raw("{");
        j.key("kind").str("call").key("line").num(failure->line).key("message").str(failure->what());
        j.raw("}");
    } else {
        j.key("ok").raw("true");
    }
    j.raw("}");
    return reply(j);
}

}  // namespace

extern "C" {

// Runs `script` (named `file` in messages) on a freshly linked driver: the
// calls on lines 1 to `stopLine`, so 0 runs none. The whole script is
// checked first, as the tool does: a line that does not parse runs nothing.
// The screen afterwards is in pg_banks().
EMSCRIPTEN_KEEPALIVE const char* pg_run(const char* script, const char* file, int stopLine) {
    try {
        return runJson(script, file, stopLine);
    } catch (const std::exception& e) {
        // Nothing a script does should come here; say so rather than die.
        Json j;
        j.raw("{").key("ok").raw("false").key("error").raw("{");
        j.key("kind").str("internal").key("line").num(0).key("message").str(std::string("ncr640: ") + e.what());
        j.raw("}}");
        return reply(j);
    }
}


// The bank dump of the last run: banks 0 to 3, 16 KB each.
EMSCRIPTEN_KEEPALIVE const uint8_t* pg_banks() { return gBanks.data(); }

// The manual's sections with their operations and script lines.
EMSCRIPTEN_KEEPALIVE const char* pg_operations() {
    Json j;
    j.raw("[");
    for (const ManualSection& section : manualSections()) {
        j.item().raw("{");
        j.key("title").str(section.title).key("operations").raw("[");
        for (std::string_view name : section.names) {
            j.item().raw("{");
            j.key("name").str(name).key("usage").str(ncr::tool::usageLine(*findOperation(name)));
            j.key("example").raw(ncr::tool::findExample(name) ? "true" : "false");
            j.raw("}");
        }
        j.raw("]}");
    }
    j.raw("]");
    return reply(j);
}

// An operation's page as `ncr640 help NAME` prints it; empty for an unknown name.
EMSCRIPTEN_KEEPALIVE const char* pg_help(const char* name) {
    const Operation* op = findOperation(name);
    gReply = op ? ncr::tool::operationPage(*op) : std::string();
    return gReply.c_str();
}

// Every example script: the manual's (docs/manual/examples) and examples/.
EMSCRIPTEN_KEEPALIVE const char* pg_examples() {
    Json j;
    j.raw("[");
    for (const ncr::tool::ManualExample& e : ncr::web::programExamples()) {
        j.item().raw("{");
        j.key("path").str("examples/" + std::string(e.name) + ".calls").key("script").str(e.script);
        j.raw("}");
    }
    for (const ncr::tool::ManualExample& e : ncr::tool::manualExamples()) {
        j.item().raw("{");
        j.key("path").str("docs/manual/examples/" + std::string(e.name) + ".calls");
        j.key("name").str(e.name).key("script").str(e.script);
        j.raw("}");
    }
    j.raw("]");
    return reply(j);
}

}  // extern "C"
