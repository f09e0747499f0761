// Output files: what the program writes after a run. A regular file, or a
// name not taken yet, is written beside its target (symlinks followed)
// under a short temporary name and renamed over it, so that it is replaced
// whole or not at all and keeps its mode and, where allowed, its owner.
// Anything else at the path (a device, a FIFO, "-" for standard output) is
// opened and written as it is: renaming would put a regular file in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ncr::host {

// An output that cannot be written, or outputs that collide; the message
// names the file.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Writes all of `bytes` to `fd`; false, with errno set, when a write fails.
bool writeAll(int fd, std::span<const uint8_t> bytes);

// A stream onto a file descriptor whose every write is checked (the result
// lines on standard output). After the first failure the stream is bad,
// writes nothing more, and error() holds the errno.
class FdStream : public std::ostream {
public:
    explicit FdStream(int fd);
    ~FdStream() override;
    int error() const { return buffer_.error; }

private:
    struct Buffer : std::streambuf {
        explicit Buffer(int fd);
        int_type overflow(int_type c) override;
        int sync() override;
        bool drain();

        int fd;
        int error = 0;
        char bytes[65536];
    };
    Buffer buffer_;
};

// The outputs of one run, written together: all are replaced or none are.
// stage() each, then commit(). Whatever is staged and not committed is
// removed again.
class OutputSet {
public:
    // Resolves each path. Throws OutputError for an empty name, a directory,
    // two outputs naming one file, or an output naming one of `inputs` (the
    // files the run reads; names that are no regular file are not compared).
    OutputSet(const std::vector<std::string>& paths, const std::vector<std::string>& inputs);
    ~OutputSet();
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Whether one of the outputs is "-", standard output.
    bool toStandardOutput() const;

    // Output i's bytes: a regular target gets them in its temporary file,
    // synced to disk; a direct one keeps them until commit().
    void stage(size_t i, std::vector<uint8_t> bytes);

    // Writes the direct outputs, then renames every staged file into place.
    // A failed rename undoes the ones before it. Throws OutputError saying
    // what failed and what, if anything, was written all the same.
    void commit();

private:
    struct Target;
    [[noreturn]] void fail(const Target& t, int error, const std::string& aftermath = "") const;
    std::vector<std::unique_ptr<Target>> targets_;
};

// One output file on its own, as an OutputSet writes it.
void writeOutputFile(const std::string& path, std::vector<uint8_t> bytes);

}  // namespace ncr::host
