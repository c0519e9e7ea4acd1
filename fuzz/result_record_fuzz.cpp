// Arbitrary headers and rows into a result record: whatever the texts hold, the record is
// its header's lines, one line per row and [End], each ended by CR LF, with no other line
// break, and each row line reads back as its number, text and result (the number up to the
// first comma, the result after the last: results hold no comma, texts may).
#include "input_parts.h"
#include "result_record.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = Parts(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string& head = parts[0];
    std::vector<ResultRow> rows;
    for (std::size_t i = 1; i + 1 < parts.size(); i += 2) {
        std::string result = parts[i + 1];
        for (char& c : result)
            if (c == ',') c = ';';
        rows.push_back({static_cast<int>(i) - 1000, parts[i], result});
    }

    const std::string record = FormatResultRecord(head, rows);
    std::vector<std::string_view> lines;
    std::string_view rest(record);
    while (!rest.empty()) {
        const std::size_t end = rest.find("\r\n");
        Check(end != std::string_view::npos);
        const std::string_view line = rest.substr(0, end);
        Check(line.find_first_of("\r\n") == std::string_view::npos);
        lines.push_back(line);
        rest.remove_prefix(end + 2);
    }
    std::size_t headLines = 1;
    for (char c : head) headLines += c == '\n';
    Check(lines.size() == headLines + rows.size() + 1 && lines.back() == "[End]");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view line = lines[headLines + r];
        const std::size_t first = line.find(',');
        const std::size_t last = line.rfind(',');
        Check(first != std::string_view::npos && first < last);
        Check(line.substr(0, first) == std::to_string(rows[r].number));
        Check(line.substr(last + 1) == OneLine(rows[r].result));
        Check(line.substr(first + 1, last - first - 1) == OneLine(rows[r].text));
    }
    return 0;
}
