// Throughput of ReverseWordsInStream on English-like text, with a callback that never stops,
// side by side with Perl's s/// and with a plain single pass written for this one job. All three
// must give the same bytes.

#include "platform/rtl/Stream.h"
#include "service/TransformStream.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kTextSize = 64u << 20;

// A small deterministic generator, so that every run measures the same text.
class TRandom {
public:
    std::uint32_t Next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return static_cast<std::uint32_t>(FState >> 16);
    }
    std::size_t Below(std::size_t n) { return Next() % n; }

private:
    std::uint64_t FState { 0x9E3779B97F4A7C15ull };
};

// Sentences of common words (the front of the list far more often than the back), with commas,
// apostrophes, numbers and now and then a quotation, wrapped at 72 columns into paragraphs.
std::string EnglishLikeText(std::size_t size)
{
    static const char* const kWords[] = { "the", "of", "and", "to", "a", "in", "is", "it", "that", "was",
        "he", "for", "on", "are", "as", "with", "his", "they", "at", "be", "this", "from", "I", "have", "or",
        "by", "one", "had", "not", "but", "what", "all", "were", "when", "we", "there", "can", "an", "your",
        "which", "their", "said", "if", "do", "will", "each", "about", "how", "up", "out", "them", "then",
        "she", "many", "some", "so", "these", "would", "other", "into", "has", "more", "her", "two", "like",
        "him", "see", "time", "could", "no", "make", "than", "first", "been", "its", "who", "now", "people",
        "my", "made", "over", "did", "down", "only", "way", "find", "use", "may", "water", "long", "little",
        "very", "after", "words", "called", "just", "where", "most", "know", "don't", "it's", "server",
        "transformation", "stream", "callback", "reversed", "everything", "beginning", "government",
        "understanding", "information", "development", "particularly", "environment", "communication",
        "Thursday", "London", "year_2024", "x86_64" };
    constexpr std::size_t kCount = std::size(kWords);
    TRandom random;
    std::string text;
    text.reserve(size + 256);
    std::string line;
    bool sentenceStart = true;
    while (text.size() < size) {
        std::string word;
        if (random.Below(60) == 0) {
            word = std::to_string(1800 + random.Below(230));
        } else {
            // Zipf-like: the minimum of two draws favours the front of the list.
            word = kWords[std::min(random.Below(kCount), random.Below(kCount))];
            if (sentenceStart)
                word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        }
        if (random.Below(80) == 0)
            word = "\"" + word + "\"";
        sentenceStart = false;
        const auto mark = random.Below(100);
        if (mark < 7) {
            word += mark == 0 ? "?" : mark == 1 ? "!" : ".";
            sentenceStart = true;
        } else if (mark < 14) {
            word += ",";
        } else if (mark == 14) {
            word += ";";
        }
        if (line.size() + 1 + word.size() > 72) {
            text += line;
            text += random.Below(12) == 0 ? "\n\n" : "\n";
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += word;
    }
    text += line;
    text += '\n';
    return text;
}

// The same job as a plain single pass: the output is allocated once at the input's size and written
// by index, each word's bytes in reverse order at the word's own place.
std::string ReverseWordsPlain(std::string_view in)
{
    auto isWordStart
        = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isWordPart = [&](unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9'); };
    std::string out(in.size(), '\0');
    std::size_t i = 0;
    while (i < in.size() && in[i] != '\0') {
        if (isWordStart(static_cast<unsigned char>(in[i]))) {
            auto j = i + 1;
            while (j < in.size() && isWordPart(static_cast<unsigned char>(in[j])))
                ++j;
            for (auto k = i; k < j; ++k)
                out[k] = in[i + j - 1 - k];
            i = j;
        } else {
            out[i] = in[i];
            ++i;
        }
    }
    out.resize(i);
    return out;
}

std::unique_ptr<rtl::TMemoryStream> ReverseWordsOurs(rtl::TMemoryStream& input)
{
    input.SetPosition(0);
    return service::ReverseWordsInStream(
        &input, [](std::u16string_view, std::u16string_view, bool& stop) { benchmark::DoNotOptimize(stop); });
}

template<class Job> double SecondsOf(Job&& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string ReverseWordsPerl(const std::filesystem::path& in, const std::filesystem::path& out)
{
    const auto command = "perl -pe 's/([A-Za-z_][A-Za-z0-9_]*)/reverse $1/ge' <'" + in.string() + "' >'"
        + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("perl failed: " + command);
    return ReadFile(out);
}

} // namespace

int main()
{
    const auto text = EnglishLikeText(kTextSize);
    rtl::TMemoryStream input(text);

    const auto dir = std::filesystem::temp_directory_path();
    const auto inPath = dir / ("transform-bench-in-" + std::to_string(getpid()));
    const auto outPath = dir / ("transform-bench-out-" + std::to_string(getpid()));
    std::ofstream(inPath, std::ios::binary) << text;

    const auto ours = std::string(ReverseWordsOurs(input)->Bytes());
    const auto plain = ReverseWordsPlain(text);
    const auto perl = ReverseWordsPerl(inPath, outPath);
    if (ours != plain || ours != perl) {
        std::cerr << "transform: outputs differ (ours " << ours.size() << " bytes, c " << plain.size()
                  << ", perl " << perl.size() << ")\n";
        std::filesystem::remove(inPath);
        std::filesystem::remove(outPath);
        return 1;
    }

    // Ours and the plain pass take turns, so that a change in the machine's load meets both; the
    // best round of each is the figure least disturbed by whatever else runs.
    double oursSeconds = 1e9, cSeconds = 1e9, perlSeconds = 1e9;
    for (int round = 0; round < 7; ++round) {
        oursSeconds
            = std::min(oursSeconds, SecondsOf([&] { benchmark::DoNotOptimize(ReverseWordsOurs(input)); }));
        cSeconds = std::min(cSeconds, SecondsOf([&] { benchmark::DoNotOptimize(ReverseWordsPlain(text)); }));
    }
    for (int round = 0; round < 2; ++round)
        perlSeconds = std::min(perlSeconds, SecondsOf([&] { ReverseWordsPerl(inPath, outPath); }));
    std::filesystem::remove(inPath);
    std::filesystem::remove(outPath);

    const auto mbs = [&](double seconds) { return static_cast<double>(text.size()) / 1e6 / seconds; };
    const auto oursMbs = mbs(oursSeconds), perlMbs = mbs(perlSeconds), cMbs = mbs(cSeconds);
    std::printf("transform: ours_mbs=%.1f perl_mbs=%.1f c_mbs=%.1f vs_perl=%.2f vs_c=%.2f\n", oursMbs,
        perlMbs, cMbs, oursMbs / perlMbs, oursMbs / cMbs);
    return 0;
}
