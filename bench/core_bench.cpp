// Core throughput: the same host output through Vorlix's receive path (telnet
// state machine, parser, t_stdio_console on the emulated console), through
// libvterm with its screen layer, and through a minimal state machine, in one
// process, repetitions interleaved so that load on the machine falls on all
// of them alike. Times are processor time, not wall time. Prints one line
// per stream and engine: the median in MB/s.
//
//   vorlix-bench-core [--reps N] [--slice BYTES] [--columns C] [--rows R] [--only ENGINE] FILE...
//
// --only runs one engine (vorlix, libvterm, ceiling): for a profiler.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/core_vorlix.h"
#include "bench/reference.h"

namespace {

// What a socket delivers per read in the client; the references get the same.
constexpr std::size_t chunk_size = 64 * 1024;

struct t_engine
{
    const char* name;
    std::function<uint64_t(const std::string&)> run;
    std::vector<double> seconds;
};

bool read_file(const char* path, std::string& data)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    data.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    return static_cast<bool>(in.read(data.data(), static_cast<std::streamsize>(data.size())));
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string base_name(const char* path)
{
    std::string name = path;
    if (auto slash = name.rfind('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (auto dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

int main(int argc, char** argv)
{
    int reps = 5, columns = 80, rows = 25;
    std::size_t slice = 0;
    std::string only;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--slice") && i + 1 < argc)
            slice = std::strtoull(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--columns") && i + 1 < argc)
            columns = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc)
            rows = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (argv[i][0] == '-') {
            std::fprintf(stderr, "vorlix-bench-core: unknown option %s\n", argv[i]);
            return 1;
        } else
            files.push_back(argv[i]);
    }
    if (files.empty() || reps < 1 || columns < 1 || rows < 1) {
        std::fprintf(stderr, "usage: vorlix-bench-core [--reps N] [--slice BYTES] [--columns C] [--rows R] "
                             "[--only ENGINE] FILE...\n");
        return 1;
    }

    for (const char* path : files) {
        std::string stream;
        if (!read_file(path, stream)) {
            std::fprintf(stderr, "vorlix-bench-core: cannot read %s\n", path);
            return 1;
        }
        if (slice && stream.size() > slice)
            stream.resize(slice);

        // Vorlix reads the stream as a telnet host sends it. A stream whose
        // name says UTF-8 is read as UTF-8 by both emulators.
        std::string escaped = bench::telnet_escape(stream);
        bool utf8 = base_name(path).find("utf8") != std::string::npos;
        std::vector<t_engine> engines;
        engines.push_back(
            {"vorlix",
             [&](const std::string&) { return bench::run_vorlix(escaped, columns, rows, chunk_size, utf8); },
             {}});
        engines.push_back(
            {"libvterm",
             [&](const std::string& s) { return bench::run_libvterm(s, columns, rows, chunk_size, utf8); },
             {}});
        engines.push_back(
            {"ceiling",
             [&](const std::string& s) { return bench::run_ceiling(s, columns, rows, chunk_size); },
             {}});

        if (!only.empty())
            std::erase_if(engines, [&](const t_engine& engine) { return only != engine.name; });

        uint64_t keep = 0;
        for (int rep = 0; rep < reps; ++rep) {
            for (auto& engine : engines) {
                // Processor time of this (single-threaded) process: the time
                // others' work on the machine takes from us is left out.
                std::clock_t start = std::clock();
                keep += engine.run(stream);
                engine.seconds.push_back(double(std::clock() - start) / CLOCKS_PER_SEC);
            }
        }
        double megabytes = double(stream.size()) / 1e6;
        for (auto& engine : engines) {
            double m = median(engine.seconds);
            std::printf("core %s %s %.1f MB/s (median of %d, %.0f MB, %.3f s of processor time)\n",
                        base_name(path).c_str(), engine.name, megabytes / m, reps, megabytes, m);
        }
        if (keep == 42)
            std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
