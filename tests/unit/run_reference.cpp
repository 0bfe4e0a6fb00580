#include "run_reference.h"

std::string reference_run(long long first, long long last, int step)
{
    std::string text;
    for (long long value = first; value <= last; value += step) {
        text += std::to_string(value);
        text += line_end;
    }
    return text;
}

std::string first_difference(const std::string& actual, const std::string& expected)
{
    if (actual == expected) {
        return {};
    }
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t from = at < 24 ? 0 : at - 24;
    return std::to_string(actual.size()) + " bytes, expected " + std::to_string(expected.size()) +
           "; first difference at " + std::to_string(at) + ": \"" + actual.substr(from, 48) +
           "\" against \"" + expected.substr(from, 48) + "\"";
}
