#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>

namespace ncr::host {

namespace fs = std::filesystem;

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

FdStream::Buffer::Buffer(int fd_) : fd(fd_) { setp(bytes, bytes + sizeof bytes); }

bool FdStream::Buffer::drain() {
    std::span<const uint8_t> pending(reinterpret_cast<const uint8_t*>(pbase()), size_t(pptr() - pbase()));
    setp(bytes, bytes + sizeof bytes);
    if (error) return false;
    if (!writeAll(fd, pending)) error = errno;
    return error == 0;
}

FdStream::Buffer::int_type FdStream::Buffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FdStream::Buffer::sync() { return drain() ? 0 : -1; }

FdStream::FdStream(int fd) : std::ostream(nullptr), buffer_(fd) { rdbuf(&buffer_); }

FdStream::~FdStream() { buffer_.drain(); }

namespace {

fs::path directoryOf(const std::string& file) {
    fs::path dir = fs::path(file).parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A short name beside the target, so that a target whose name is near the
// longest a directory allows still has room for it.
std::string freshName(const fs::path& dir) {
    static std::atomic<unsigned> counter{0};
    return (dir / (".ncr640-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))).string();
}

// The file a path names once every symlink on it is followed, so that a
// link is kept and what it points to is replaced. Sets `error` on failure.
std::string followLinks(const std::string& path, int& error) {
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
        std::error_code ec;
        fs::path link = fs::read_symlink(p, ec);
        if (ec) {
            error = ec.value();
            return {};
        }
        p = link.is_absolute() ? link : p.parent_path() / link;
    }
    error = ELOOP;
    return {};
}

// What makes two names the same file: the inode where there is one,
// otherwise the name with its existing directories resolved.
std::string identity(const struct stat& st) {
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string identity(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return "path " + (ec ? fs::path(path).lexically_normal() : p).string();
}

std::string listed(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

}  // namespace

struct OutputSet::Target {
    std::string path;      // as given, for messages
    std::string resolved;  // symlinks followed; "-" for standard output
    bool direct = false;   // opened and written as it is
    bool staged = false;
    std::vector<uint8_t> bytes;  // a direct target's, until commit()
    std::string temp;            // a regular target's staged file
};

OutputSet::OutputSet(const std::vector<std::string>& paths, const std::vector<std::string>& inputs) {
    struct Seen {
        std::string identity, path;
        bool input;
    };
    std::vector<Seen> seen;
    for (const std::string& in : inputs) {
        struct stat st;
        if (::stat(in.c_str(), &st) == 0 && S_ISREG(st.st_mode)) seen.push_back({identity(st), in, true});
    }
    for (const std::string& path : paths) {
        auto t = std::make_unique<Target>();
        t->path = path;
        if (path.empty()) throw OutputError("an output needs a file name, not ''");
        std::string id;
        struct stat st;
        if (path == "-") {
            t->resolved = path;
            t->direct = true;
            id = ::fstat(1, &st) == 0 ? identity(st) : "standard output";
        } else {
            int error = 0;
            t->resolved = followLinks(path, error);
            if (error) fail(*t, error);
            if (::stat(t->resolved.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) fail(*t, EISDIR);
                t->direct = !S_ISREG(st.st_mode);
                id = identity(st);
            } else {
                id = identity(t->resolved);
            }
        }
        for (const Seen& s : seen) {
            if (s.identity != id) continue;
            if (s.input) throw OutputError("the output " + path + " is the same file as the input " + s.path);
            throw OutputError("the outputs " + s.path + " and " + path + " are the same file");
        }
        seen.push_back({id, path, false});
        targets_.push_back(std::move(t));
    }
}

OutputSet::~OutputSet() {
    for (const auto& t : targets_)
        if (!t->temp.empty()) ::unlink(t->temp.c_str());
}

void OutputSet::fail(const Target& t, int error, const std::string& aftermath) const {
    throw OutputError("cannot write " + t.path + ": " + std::strerror(error) + aftermath);
}

bool OutputSet::toStandardOutput() const {
    return std::any_of(targets_.begin(), targets_.end(), [](const auto& t) { return t->resolved == "-"; });
}

void OutputSet::stage(size_t i, std::vector<uint8_t> bytes) {
    Target& t = *targets_.at(i);
    if (t.staged) throw std::logic_error("OutputSet::stage twice");
    const std::string aftermath = targets_.size() > 1 ? "; no output was written" : "";
    if (t.direct) {
        t.bytes = std::move(bytes);
        t.staged = true;
        return;
    }
    const fs::path dir = directoryOf(t.resolved);
    struct stat st, dirSt;
    const bool exists = ::stat(t.resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // In a sticky directory (such as /tmp) only the file's or the
    // directory's owner may replace a file; found out now rather than at the
    // rename, when other outputs may be in place.
    const uid_t me = ::geteuid();
    if (exists && me != 0 && st.st_uid != me && ::stat(dir.c_str(), &dirSt) == 0 &&
        (dirSt.st_mode & S_ISVTX) && dirSt.st_uid != me)
        fail(t, EPERM, aftermath);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = freshName(dir);
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) t.temp = std::move(name);
        else if (errno != EEXIST) break;
    }
    if (fd < 0) fail(t, errno, aftermath);
    // The replaced file's mode carries over, and its owner where we may
    // give it (else at least its group).
    bool ok = true;
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
            // Left as ours.
        }
        ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    }
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(t.temp.c_str());
        t.temp.clear();
        fail(t, error, aftermath);
    }
    t.staged = true;
}

void OutputSet::commit() {
    // What got written all the same when a later step fails.
    std::vector<std::string> written;
    auto aftermath = [&] {
        if (!written.empty()) return "; written all the same: " + listed(written);
        return targets_.size() > 1 ? std::string("; no output was written") : std::string();
    };

    // Direct outputs first: they cannot be taken back, and when one fails
    // no file has been replaced yet.
    for (const auto& tp : targets_) {
        Target& t = *tp;
        if (!t.staged || !t.direct) continue;
        const bool toStdout = t.resolved == "-";
        int fd = toStdout ? 1 : ::open(t.resolved.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        bool ok = fd >= 0 && writeAll(fd, t.bytes);
        int error = errno;
        if (fd >= 0 && !toStdout && ::close(fd) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok) fail(t, error, aftermath());
        written.push_back(t.path);
    }

    // Each old file keeps a second name until every rename went through, so
    // that a failed rename can be undone. One that cannot have it (no hard
    // links there) goes last: if it is the only one, all is still undoable.
    struct Step {
        Target* target;
        bool existed = false;
        std::string kept;  // the old file's second name
    };
    std::vector<Step> steps;
    for (const auto& tp : targets_) {
        Target& t = *tp;
        if (!t.staged || t.direct) continue;
        Step step{&t, false, {}};
        struct stat st;
        step.existed = ::lstat(t.resolved.c_str(), &st) == 0;
        for (int attempt = 0; step.existed && attempt < 100; ++attempt) {
            std::string name = freshName(directoryOf(t.resolved));
            if (::link(t.resolved.c_str(), name.c_str()) == 0) {
                step.kept = std::move(name);
                break;
            }
            if (errno != EEXIST) break;
        }
        steps.push_back(std::move(step));
    }
    std::stable_partition(steps.begin(), steps.end(), [](const Step& s) { return !s.existed || !s.kept.empty(); });

    for (size_t done = 0; done < steps.size(); ++done) {
        Target& t = *steps[done].target;
        if (::rename(t.temp.c_str(), t.resolved.c_str()) == 0) {
            t.temp.clear();
            continue;
        }
        const int error = errno;
        for (size_t k = done; k-- > 0;) {
            const Step& s = steps[k];
            const std::string& target = s.target->resolved;
            if (s.existed ? !s.kept.empty() && ::rename(s.kept.c_str(), target.c_str()) == 0
                          : ::unlink(target.c_str()) == 0)
                continue;
            written.push_back(s.kept.empty() ? s.target->path
                                             : s.target->path + " (the old file is " + s.kept + ")");
        }
        // Not renamed yet: the old file is still in place under its name.
        for (size_t k = done; k < steps.size(); ++k)
            if (!steps[k].kept.empty()) ::unlink(steps[k].kept.c_str());
        fail(t, error, aftermath());
    }
    std::set<std::string> directories;
    for (const Step& s : steps) {
        if (!s.kept.empty()) ::unlink(s.kept.c_str());
        directories.insert(directoryOf(s.target->resolved).string());
    }
    // The renames themselves reach the disk; a directory that cannot be
    // synced changes nothing about what was written.
    for (const std::string& dir : directories) {
        int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)::fsync(fd);
        ::close(fd);
    }
}

void writeOutputFile(const std::string& path, std::vector<uint8_t> bytes) {
    OutputSet set({path}, {});
    set.stage(0, std::move(bytes));
    set.commit();
}

}  // namespace ncr::host
