#pragma once
// Read-only file mapping: a file is opened, a mapping object made of it, and a
// view of the mapping placed in memory. Each handle can be closed as soon as
// the next object exists; the view stays valid until it is unmapped.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct KernelObject;
using Handle = KernelObject*;

// What CreateFileA returns when the file cannot be opened.
inline const Handle INVALID_HANDLE_VALUE = reinterpret_cast<Handle>(~std::uintptr_t{0});

inline constexpr std::uint32_t GENERIC_READ = 0x80000000u;
inline constexpr std::uint32_t FILE_SHARE_READ = 0x1;
inline constexpr std::uint32_t OPEN_EXISTING = 3;
inline constexpr std::uint32_t PAGE_READONLY = 0x02;
inline constexpr std::uint32_t FILE_MAP_READ = 0x4;

// `path` is a Windows-1251 byte string. Only reading is offered.
Handle CreateFileA(const char* path, std::uint32_t access, std::uint32_t shareMode, const void* security,
                   std::uint32_t creation, std::uint32_t flags, Handle templateFile);
// The low 32 bits of the length; the high 32 bits go to `high` when given.
std::uint32_t GetFileSize(Handle file, std::uint32_t* high);
// A mapping of the first `maxLow` bytes (0: the whole file). Fails for an empty
// file and for a size beyond the file's end. Returns no handle on failure.
Handle CreateFileMappingA(Handle file, const void* security, std::uint32_t protect, std::uint32_t maxHigh,
                          std::uint32_t maxLow, const char* name);
// A view of `bytes` bytes from the offset (0: to the end of the mapping).
const void* MapViewOfFile(Handle mapping, std::uint32_t access, std::uint32_t offsetHigh,
                          std::uint32_t offsetLow, std::size_t bytes);
bool UnmapViewOfFile(const void* view);
bool CloseHandle(Handle object);

// The file CreateFileA was last asked for (UTF-8), to name it when what was
// read from it is refused.
const std::string& LastOpenedFileName();

// Views mapped and not yet unmapped, for tests.
int MappedViewCount();

} // namespace platform
