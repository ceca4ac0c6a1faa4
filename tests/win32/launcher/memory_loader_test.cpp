// The launcher's in-memory loader on real images: our skin library as the launcher
// carries it, and third-party DLLs that Debian ships (zlib for Windows, the MinGW runtime,
// Wine's own shlwapi), whose exports are called and compared with the same DLL loaded by
// the system; damaged images are refused without a crash.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/core/pe_image.h"
#include "launcher/win32/memory_module.h"
#include "launcher/win32/skin.h"
#include "modules/skin/skin_api.h"
#include "modules/skin/skin_format.h"

namespace launcher {
namespace {

#if defined(_WIN64)
const char kMinGWLibraries[] = "Z:\\usr\\x86_64-w64-mingw32\\lib";
const char kZlib[] = "Z:\\usr\\x86_64-w64-mingw32\\lib\\zlib1.dll";
const char kLibgcc[] = "Z:\\usr\\lib\\gcc\\x86_64-w64-mingw32\\12-posix\\libgcc_s_seh-1.dll";
const char kShlwapi[] = "Z:\\usr\\lib\\x86_64-linux-gnu\\wine\\x86_64-windows\\shlwapi.dll";
#else
const char kMinGWLibraries[] = "Z:\\usr\\i686-w64-mingw32\\lib";
const char kZlib[] = "Z:\\usr\\i686-w64-mingw32\\lib\\zlib1.dll";
const char kLibgcc[] = "Z:\\usr\\lib\\gcc\\i686-w64-mingw32\\12-posix\\libgcc_s_dw2-1.dll";
const char kShlwapi[] = "Z:\\usr\\lib\\i386-linux-gnu\\wine\\i386-windows\\shlwapi.dll";
#endif

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty vector, which
// every caller checks with ASSERT_FALSE before parsing.
std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Whether nothing is mapped at the image's preferred base (a 64-bit program that is not
// large-address aware has no address above 2 GB, where 64-bit DLLs like to sit).
bool PreferredBaseFree(const pe::ImageInfo& info) {
  // Only reserves (never commits) the image's whole span at exactly its preferred base. Success
  // means no mapping overlaps that range.
  void* probe = ::VirtualAlloc(reinterpret_cast<void*>(static_cast<uintptr_t>(info.imageBase)),
                               info.sizeOfImage, MEM_RESERVE, PAGE_READWRITE);
  // A failed reservation means something already sits in the range, or the address is out of reach
  // for this process.
  if (!probe) return false;
  ::VirtualFree(probe, 0, MEM_RELEASE);
  // The reservation was released just above, so the first memory copy can take the range.
  return true;
}

// Loads from memory and frees at the end of the scope.
struct FromMemory {
  // Null when loading failed. The destructor still hands it to FreeLibraryFromMemory, as the
  // damaged-image test does with its null results.
  MemoryModule* module;
  explicit FromMemory(const std::vector<uint8_t>& image)
      : module(LoadLibraryFromMemory(image.data(), image.size())) {}
  ~FromMemory() { FreeLibraryFromMemory(module); }
  // Casts the export's raw address to the caller's function type. An unknown name yields null,
  // which the tests compare against directly.
  template <typename F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(GetProcAddressFromMemory(module, name));
  }
};

using Crc32Fn = unsigned long (*)(unsigned long, const unsigned char*, unsigned);
using VersionFn = const char* (*)();
using PowiFn = double (*)(double, int);
using RgbToHlsFn = void(WINAPI*)(COLORREF, WORD*, WORD*, WORD*);
using FileNameFn = char*(WINAPI*)(const char*);

// Maps zlib twice from memory and once through the system loader, then checks that crc32, adler32
// and zlibVersion give the same answers from all three. Because the second copy cannot share the
// first copy's base, it exercises the relocation path.
TEST(MemoryLoader, ZlibFromMemoryAnswersAsTheSystemLoadedCopyAndASecondCopyIsRelocated) {
  const std::vector<uint8_t> image = ReadFile(kZlib);
  ASSERT_FALSE(image.empty()) << kZlib;
  pe::ImageInfo info;
  std::string why;
  ASSERT_TRUE(pe::ParseImage(image.data(), image.size(), &info, &why)) << why;

  // Before the system maps it, the first copy takes its preferred base where it can.
  const bool preferredFree = PreferredBaseFree(info);
  // The probe runs before any copy is mapped. After the first copy or the system copy occupies the
  // range, the result would always be false.
  FromMemory first(image);
  ASSERT_NE(first.module, nullptr);
  // Holds both ways: the copy sits at imageBase exactly when the probe found the range free, and
  // elsewhere otherwise.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first.module->base) == info.imageBase, preferredFree);
  // The loader records that the image's initialization completed.
  EXPECT_EQ(first.module->initialized, 1);
  FromMemory second(image);
  ASSERT_NE(second.module, nullptr);
  // The first copy still occupies its base, so the second copy must land elsewhere and apply its
  // relocations.
  EXPECT_NE(second.module->base, first.module->base);

  // The system-loaded copy is the reference that each memory copy's results are compared with.
  HMODULE system = ::LoadLibraryA(kZlib);
  ASSERT_NE(system, nullptr);
  auto systemCrc = reinterpret_cast<Crc32Fn>(::GetProcAddress(system, "crc32"));
  auto systemAdler = reinterpret_cast<Crc32Fn>(::GetProcAddress(system, "adler32"));
  auto systemVersion = reinterpret_cast<VersionFn>(::GetProcAddress(system, "zlibVersion"));
  const unsigned char text[] = "The quick brown fox jumps over the lazy dog";
  // Runs the same checks on both memory copies: the one that may sit at its preferred base and the
  // relocated one.
  for (const FromMemory* copy : {&first, &second}) {
    auto crc = copy->Get<Crc32Fn>("crc32");
    auto adler = copy->Get<Crc32Fn>("adler32");
    auto version = copy->Get<VersionFn>("zlibVersion");
    ASSERT_TRUE(crc && adler && version);
    // The length is sizeof text - 1, so the string's terminating NUL is not hashed.
    EXPECT_EQ(crc(0, text, sizeof text - 1), systemCrc(0, text, sizeof text - 1));
    // Also pinned to a fixed expected checksum, so an error shared by the memory copy and the
    // system copy would still fail.
    EXPECT_EQ(crc(0, text, sizeof text - 1), 0x414fa339ul);
    // Starts from 1, zlib's initial Adler-32 value, as the first argument.
    EXPECT_EQ(adler(1, text, sizeof text - 1), systemAdler(1, text, sizeof text - 1));
    EXPECT_STREQ(version(), systemVersion());
    // The relocated copy's version text lies inside its own image.
    const uintptr_t at = reinterpret_cast<uintptr_t>(version());
    const uintptr_t base = reinterpret_cast<uintptr_t>(copy->module->base);
    EXPECT_TRUE(at >= base && at < base + info.sizeOfImage);
  }
  // Export lookup is by exact name: "CRC32" differs in case from "crc32" and must give null.
  EXPECT_EQ(first.Get<void*>("CRC32"), nullptr);
  EXPECT_EQ(first.Get<void*>("no_such_function"), nullptr);
  ::FreeLibrary(system);
}

TEST(MemoryLoader, TheMinGWRuntimeAndWinesShlwapiFromMemoryAgreeWithTheSystemLoader) {
  // The runtime imports the thread library that lives beside zlib.
  ASSERT_TRUE(::SetDllDirectoryA(kMinGWLibraries));
  const std::vector<uint8_t> libgcc = ReadFile(kLibgcc);
  ASSERT_FALSE(libgcc.empty()) << kLibgcc;
  FromMemory runtime(libgcc);
  ASSERT_NE(runtime.module, nullptr);
  HMODULE systemRuntime = ::LoadLibraryA(kLibgcc);
  ASSERT_NE(systemRuntime, nullptr);
  auto powi = runtime.Get<PowiFn>("__powidf2");
  auto systemPowi = reinterpret_cast<PowiFn>(::GetProcAddress(systemRuntime, "__powidf2"));
  ASSERT_TRUE(powi && systemPowi);
  // The exponents cover negative, zero, one and larger values. Doubles are compared exactly
  // because both copies run the same machine code.
  for (int exponent : {-3, 0, 1, 7, 31}) {
    EXPECT_EQ(powi(1.5, exponent), systemPowi(1.5, exponent)) << exponent;
  }
  // 2^10 is exactly representable, so an exact comparison is meaningful without a reference.
  EXPECT_EQ(powi(2.0, 10), 1024.0);

  const std::vector<uint8_t> shlwapi = ReadFile(kShlwapi);
  ASSERT_FALSE(shlwapi.empty()) << kShlwapi;
  FromMemory shell(shlwapi);
  ASSERT_NE(shell.module, nullptr);
  // Loaded by bare name, so the system picks its own shlwapi rather than the file read from
  // kShlwapi.
  HMODULE systemShell = ::LoadLibraryA("shlwapi.dll");
  ASSERT_NE(systemShell, nullptr);
  auto toHls = shell.Get<RgbToHlsFn>("ColorRGBToHLS");
  auto systemToHls = reinterpret_cast<RgbToHlsFn>(::GetProcAddress(systemShell, "ColorRGBToHLS"));
  ASSERT_TRUE(toHls && systemToHls);
  // Black, white and two mixed colours. For each one, the hue, luminance and saturation from both
  // copies must match.
  for (COLORREF colour : {RGB(10, 200, 30), RGB(255, 255, 255), RGB(0, 0, 0), RGB(120, 60, 240)}) {
    WORD h1, l1, s1, h2, l2, s2;
    toHls(colour, &h1, &l1, &s1);
    systemToHls(colour, &h2, &l2, &s2);
    EXPECT_EQ(h1, h2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(s1, s2);
  }
  auto fileName = shell.Get<FileNameFn>("PathFindFileNameA");
  ASSERT_NE(fileName, nullptr);
  const char path[] = "C:\\Quorvel\\bendi\\image1\\index.htm";
  // PathFindFileNameA returns a pointer into its own argument. 24 is the length of the folder part
  // up to and including the last backslash, so the pointer lands on the file name.
  EXPECT_EQ(fileName(path), path + 24);
  // A forwarded export resolves to the function of the library it names.
  HMODULE shcore = ::LoadLibraryA("shcore.dll");
  ASSERT_NE(shcore, nullptr);
  EXPECT_EQ(shell.Get<void*>("SHCreateMemStream"),
            reinterpret_cast<void*>(::GetProcAddress(shcore, "SHCreateMemStream")));
  ::FreeLibrary(shcore);
  ::FreeLibrary(systemShell);
  ::FreeLibrary(systemRuntime);
  ::SetDllDirectoryA(nullptr);
}

TEST(MemoryLoader, TheEmbeddedSkinLibrarySkinsAWindow) {
  const EmbeddedBytes image = ReadEmbedded(SkinLibraryImage());
  // Guards against an empty or tiny embedded image before handing it to the loader.
  ASSERT_GT(image.size, 4096u);
  MemoryModule* library = LoadLibraryFromMemory(image.bytes, image.size);
  ASSERT_NE(library, nullptr);
  // Both exports are resolved by name from the memory-mapped library, never through the system
  // loader.
  auto attach = reinterpret_cast<SkinAttachResFn>(GetProcAddressFromMemory(library, "SkinH_AttachRes"));
  auto aero = reinterpret_cast<SkinSetAeroFn>(GetProcAddressFromMemory(library, "SkinH_SetAero"));
  ASSERT_NE(attach, nullptr);
  ASSERT_NE(aero, nullptr);
  // Only the variant that takes skin bytes is exported; the plain name is absent.
  EXPECT_EQ(GetProcAddressFromMemory(library, "SkinH_Attach"), nullptr);

  // A never-shown STATIC window with an overlapped frame, so it has a caption and borders for the
  // skin to change.
  HWND window = ::CreateWindowExA(0, "STATIC", "skin", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT outer, client;
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  // The client rect's top is 0, so client.bottom is the client height. The difference from the
  // outer height is the unskinned caption plus the top and bottom frames.
  const int plainCaption = (outer.bottom - outer.top) - client.bottom;

  // Data that is no skin leaves the window as it was.
  const uint8_t junk[] = ".SHE but nothing else";
  // sizeof junk includes the trailing NUL. Data that begins like a skin but is not one must still
  // be refused with 0.
  EXPECT_EQ(attach(junk, sizeof junk, nullptr, 0, 0, 0), 0);
  // A null pointer with zero size is refused the same way.
  EXPECT_EQ(attach(nullptr, 0, nullptr, 0, 0, 0), 0);
  const EmbeddedBytes one = ReadEmbedded(GetSkinResource(1));
  std::vector<uint8_t> damaged(one.bytes, one.bytes + one.size);
  // Inverts every bit of byte 200 in a valid skin; the one damaged byte alone must make attach
  // refuse it.
  damaged[200] ^= 0xff;
  EXPECT_EQ(attach(damaged.data(), static_cast<int>(damaged.size()), nullptr, 0, 0, 0), 0);
  ::GetClientRect(window, &client);
  // After the three refusals the vertical non-client height equals its unskinned value.
  EXPECT_EQ((outer.bottom - outer.top) - client.bottom, plainCaption);

  // A skin: the frame and caption take the skin's measures.
  const EmbeddedBytes five = ReadEmbedded(GetSkinResource(kLauncherSkin));
  skin::Skin parsed;
  std::string why;
  // The skin is parsed independently here to learn the caption and frame measures the window must
  // take.
  ASSERT_TRUE(skin::ParseSkin(five.bytes, five.size, &parsed, &why)) << why;
  EXPECT_EQ(attach(five.bytes, static_cast<int>(five.size), nullptr, 0, 0, 0), 1);
  EXPECT_EQ(aero(0), 1);
  ::GetWindowRect(window, &outer);
  ::GetClientRect(window, &client);
  // Caption plus a frame at top and bottom. For example, captionHeight 24 and frameWidth 4 give
  // 32.
  EXPECT_EQ((outer.bottom - outer.top) - client.bottom, parsed.captionHeight + 2 * parsed.frameWidth);
  // Horizontally, only the left and right frames remain outside the client area.
  EXPECT_EQ((outer.right - outer.left) - client.right, 2 * parsed.frameWidth);
  ::DestroyWindow(window);
  // The library stays mapped for the life of the launcher; freed here for the test only
  // after its windows are gone.
}

TEST(MemoryLoader, SkinResourcesAreTheSkinsAndAnyOtherNumberTheOneByteDefault) {
  // Every number from 0 up to kSkinResources - 1 must be a parseable skin of at least 10000 bytes.
  for (int number = 0; number < kSkinResources; ++number) {
    const EmbeddedBytes resource = ReadEmbedded(GetSkinResource(number));
    skin::Skin parsed;
    std::string why;
    EXPECT_TRUE(skin::ParseSkin(resource.bytes, resource.size, &parsed, &why)) << number << why;
    EXPECT_GE(resource.size, 10000u);
  }
  // The same pointer is returned for both numbers, so both share one resource, while 5 maps to a
  // resource of its own.
  EXPECT_EQ(GetSkinResource(6), GetSkinResource(22));
  EXPECT_NE(GetSkinResource(5), GetSkinResource(6));
  // A negative number and numbers past the table each give the one-byte resource holding 0.
  for (int number : {-1, 26, 1000}) {
    const EmbeddedBytes resource = ReadEmbedded(GetSkinResource(number));
    ASSERT_EQ(resource.size, 1u) << number;
    EXPECT_EQ(resource.bytes[0], 0);
  }
}

TEST(MemoryLoader, DamagedImagesAreRefusedWithoutACrash) {
  const std::vector<uint8_t> good = ReadFile(kZlib);
  ASSERT_FALSE(good.empty());
  pe::ImageInfo info;
  std::string why;
  ASSERT_TRUE(pe::ParseImage(good.data(), good.size(), &info, &why));
  // Maps an RVA to a file offset through the section whose raw data holds it. For example, rva
  // 0x3010 in a section at 0x3000 with rawOffset 0x2400 gives 0x2410. An RVA no section's raw data
  // covers gives 0.
  auto fileOffset = [&](uint32_t rva) -> uint32_t {
    for (const pe::Section& s : info.sections)
      if (rva >= s.virtualAddress && rva < s.virtualAddress + s.rawSize) return rva - s.virtualAddress + s.rawOffset;
    return 0;
  };
  // Writes a 32-bit value in host byte order at a byte offset of the copy.
  auto put32 = [](std::vector<uint8_t>& d, uint32_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); };
  // File offsets of the relocation and import directories, which the damage cases below overwrite.
  const uint32_t relocations = fileOffset(info.directories[pe::kDirectoryRelocation].rva);
  const uint32_t imports = fileOffset(info.directories[pe::kDirectoryImport].rva);
  uint32_t importName = 0;
  // Offset 12 of the first import descriptor is its Name field, the RVA of the imported DLL's
  // name. It is turned into a file offset next.
  std::memcpy(&importName, &good[imports + 12], 4);
  const uint32_t importNameAt = fileOffset(importName);
  // Keeps the preferred base taken, so that every damaged copy must be relocated.
  FromMemory holder(good);
  ASSERT_NE(holder.module, nullptr);

  // Each case damages its own copy, given the NT header offset, the relocation and import
  // directory offsets, the import name offset and put32. The lambdas capture nothing, so they
  // convert to this function pointer.
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&, uint32_t, uint32_t, uint32_t, uint32_t, void (*)(std::vector<uint8_t>&, uint32_t, uint32_t));
  };
  using Put = void (*)(std::vector<uint8_t>&, uint32_t, uint32_t);
  // Cases: two truncations; a changed second byte of the PE signature; a first relocation block
  // whose size (at +4) is 4; a first relocation block whose page address is set far out; an import
  // name RVA (+12) set far out; an import table RVA (+16) set far out with the lookup table RVA
  // (+0) zeroed; and "NOSUCHLIB" written over the start of the DLL name, with the rest of the old
  // name left after it.
  const Case cases[] = {
      {"truncated to half", [](auto& d, uint32_t, uint32_t, uint32_t, uint32_t, Put) { d.resize(d.size() / 2); }},
      {"truncated to 100 bytes", [](auto& d, uint32_t, uint32_t, uint32_t, uint32_t, Put) { d.resize(100); }},
      {"bad signature", [](auto& d, uint32_t nt, uint32_t, uint32_t, uint32_t, Put) { d[nt + 1] = 'X'; }},
      {"relocation block of size 4", [](auto& d, uint32_t, uint32_t r, uint32_t, uint32_t, Put put) { put(d, r + 4, 4); }},
      {"relocation outside the image", [](auto& d, uint32_t, uint32_t r, uint32_t, uint32_t, Put put) { put(d, r, 0x7fff0000); }},
      {"import name outside the image", [](auto& d, uint32_t, uint32_t, uint32_t i, uint32_t, Put put) { put(d, i + 12, 0x7fff0000); }},
      {"import table outside the image", [](auto& d, uint32_t, uint32_t, uint32_t i, uint32_t, Put put) { put(d, i + 16, 0x7fff0000); put(d, i, 0); }},
      {"a library that does not exist", [](auto& d, uint32_t, uint32_t, uint32_t, uint32_t n, Put) { std::memcpy(&d[n], "NOSUCHLIB", 9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh copy of the good image, so the damages never add up.
    std::vector<uint8_t> data = good;
    c.damage(data, info.ntHeaders, relocations, imports, importNameAt, put32);
    MemoryModule* module = LoadLibraryFromMemory(data.data(), data.size());
    EXPECT_EQ(module, nullptr);
    // Called with the result even when null, matching what FromMemory's destructor does.
    FreeLibraryFromMemory(module);
  }
  // A null buffer of zero size is refused as well.
  EXPECT_EQ(LoadLibraryFromMemory(nullptr, 0), nullptr);
#if !defined(_WIN64)
  // An image of another machine.
  const std::vector<uint8_t> wide = ReadFile("Z:\\usr\\x86_64-w64-mingw32\\lib\\zlib1.dll");
  ASSERT_FALSE(wide.empty());
  // In a 32-bit build the 64-bit zlib image must be refused rather than mapped.
  EXPECT_EQ(LoadLibraryFromMemory(wide.data(), wide.size()), nullptr);
#endif
}

}  // namespace
}  // namespace launcher
