/*
 * Keeps tables of open handles and live views behind a small Windows-style file interface.
 * CreateFileA opens a file, CreateFileMappingA makes a second object that shares it, and
 * MapViewOfFile asks the file for a view and records its length. Every handle is looked up in the
 * table before it is dereferenced, so the failure result of one call can be passed to the next and
 * is refused there. Views stand apart from handles: closing a handle does not touch them, and
 * UnmapViewOfFile releases them.
 */
#include "platform/services/file_mapping.h"

#include <map>
#include <memory>
#include <string>

#include "platform/services/file_view.h"
#include "platform/services/problems.h"
#include "platform/support/fault.h"
#include "platform/support/text.h"

namespace platform {

// A file and its mappings share the open file, so the file handle can go first.
struct KernelObject {
    enum class Kind { File, Mapping } kind;
    std::shared_ptr<ReadOnlyFile> file;
    std::uint64_t size; // the file's length, or the mapping's
};

namespace {
std::map<const void*, std::size_t>& Views() {
    static std::map<const void*, std::size_t> views;
    return views;
}

// Every open handle; a closed or made-up handle is refused, never freed twice.
std::map<const KernelObject*, std::unique_ptr<KernelObject>>& Objects() {
    static std::map<const KernelObject*, std::unique_ptr<KernelObject>> objects;
    return objects;
}

// The table owns the object and the raw pointer serves as its key, so the address is taken before
// the move empties `object`.
Handle Keep(std::unique_ptr<KernelObject> object) {
    Handle h = object.get();
    Objects()[h] = std::move(object);
    return h;
}

bool IsObject(Handle h) {
    return Objects().contains(h);
}

std::string& LastOpened() {
    static std::string name;
    return name;
}
} // namespace

const std::string& LastOpenedFileName() {
    return LastOpened();
}

Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t /*shareMode*/,
                   const void* /*security*/, std::uint32_t creation, std::uint32_t /*flags*/,
                   Handle /*templateFile*/) {
    if (InjectedFailure("CreateFileA", E_FAIL) || path == nullptr || access != GENERIC_READ ||
        creation != OPEN_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    const std::string name = Cp1251ToUtf8(path);
    // Stored before the open is tried, so a file that fails to open can still be named; a call
    // refused above leaves the earlier name.
    LastOpened() = name;
    std::string reason;
    std::shared_ptr<ReadOnlyFile> file = ReadOnlyFile::Open(path, &reason);
    if (file == nullptr) {
        // An empty reason means the path opened but is no regular file; that fails without a
        // report.
        if (!reason.empty()) {
            ReportProblem("the file " + name + " cannot be opened: " + reason);
        }
        return INVALID_HANDLE_VALUE;
    }
    const std::uint64_t size = file->Size();
    return Keep(
        std::make_unique<KernelObject>(KernelObject{KernelObject::Kind::File, std::move(file), size}));
}

std::uint32_t GetFileSize(Handle file, std::uint32_t* high) {
    if (!IsObject(file) || file->kind != KernelObject::Kind::File) {
        return 0xFFFFFFFFu;
    }
    if (high != nullptr) {
        *high = static_cast<std::uint32_t>(file->size >> 32);
    }
    return static_cast<std::uint32_t>(file->size);
}

Handle CreateFileMappingA(Handle file, const void* /*security*/, std::uint32_t protect, std::uint32_t maxHigh,
                          std::uint32_t maxLow, const char* /*name*/) {
    if (InjectedFailure("CreateFileMappingA", E_FAIL) || !IsObject(file) ||
        file->kind != KernelObject::Kind::File || protect != PAGE_READONLY) {
        return nullptr;
    }
    // The two halves join to one 64-bit size: maxHigh 1 and maxLow 0 ask for 4 GiB.
    std::uint64_t size = (static_cast<std::uint64_t>(maxHigh) << 32) | maxLow;
    if (size == 0) {
        size = file->size;
    }
    if (size == 0 || size > file->size) {
        return nullptr;
    }
    return Keep(std::make_unique<KernelObject>(KernelObject{KernelObject::Kind::Mapping, file->file, size}));
}

const void* MapViewOfFile(Handle mapping, std::uint32_t access, std::uint32_t offsetHigh,
                          std::uint32_t offsetLow, std::size_t bytes) {
    if (InjectedFailure("MapViewOfFile", E_FAIL) || !IsObject(mapping) ||
        mapping->kind != KernelObject::Kind::Mapping || access != FILE_MAP_READ) {
        return nullptr;
    }
    const std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    const std::uint64_t page = ReadOnlyFile::ViewAlignment();
    if (offset % page != 0 || offset >= mapping->size) {
        return nullptr;
    }
    // With a mapping of 10000 bytes and offset 8192, `bytes` 0 gives 1808. The test below
    // subtracts instead of adding offset and length, which cannot wrap because the offset is
    // already known to be below the size.
    const std::uint64_t length = bytes == 0 ? mapping->size - offset : bytes;
    if (length > mapping->size - offset) {
        return nullptr;
    }
    const void* view = mapping->file->View(offset, static_cast<std::size_t>(length));
    if (view == nullptr) {
        return nullptr;
    }
    // ReleaseView needs the length again, and the caller of UnmapViewOfFile gives only the
    // address.
    Views()[view] = static_cast<std::size_t>(length);
    return view;
}

bool UnmapViewOfFile(const void* view) {
    auto& views = Views();
    const auto it = views.find(view);
    if (it == views.end()) {
        return false;
    }
    ReadOnlyFile::ReleaseView(it->first, it->second);
    views.erase(it);
    return true;
}

bool CloseHandle(Handle object) {
    // The open file goes with the last object sharing it, so closing a file handle leaves its
    // mappings usable.
    return Objects().erase(object) == 1;
}

int MappedViewCount() {
    return static_cast<int>(Views().size());
}

} // namespace platform
