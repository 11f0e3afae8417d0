#pragma once
// Reads the bytes of one symbol's object straight from an ELF file, without
// loading the file: how a module's resource table is read when the module is
// only data to us (version information, LOAD_LIBRARY_AS_DATAFILE), and the
// one way resources are read at all, so both roads see the same bytes.
#include <filesystem>
#include <string_view>
#include <vector>

namespace sb::win {

enum class ElfRead { kOk, kNoFile, kNotElf, kNoSymbol };

// Looks in the dynamic symbol table, then in the full one (for executables
// that export nothing). Bounds are checked against the file: a damaged or
// hostile file gives kNotElf, never a read outside it.
ElfRead ReadElfSymbol(const std::filesystem::path& file, std::string_view symbol, std::vector<unsigned char>* bytes);

bool IsElfFile(const std::filesystem::path& file);

}  // namespace sb::win
