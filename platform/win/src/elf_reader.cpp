/*
 * Extracts the bytes of a named symbol's object from a 64-bit little-endian ELF file by walking
 * its section headers, symbol tables and string tables. Each call maps the file, works on that
 * mapping and unmaps it on return, so the result is copied into the caller's vector. All file
 * contents are reached through MappedFile::At, directly or by way of Read, which refuses a range
 * outside the file. The vector is written only when the answer is kOk.
 */
#include "elf_reader.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "base/files/unique_fd.h"

namespace sb::win {
namespace {

// The file mapped read-only for the duration of one read.
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
      // Set before mapping, so an empty regular file counts as opened and later reads as kNotElf,
      // not kNoFile.
      opened_ = true;
      size_ = static_cast<size_t>(st.st_size);
      if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (p != MAP_FAILED) data_ = static_cast<const unsigned char*>(p);
      }
    }
  }
  ~MappedFile() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool opened() const { return opened_; }
  // A pointer to `length` bytes at `offset`, or null when they are not all in the file.
  const unsigned char* At(uint64_t offset, uint64_t length) const {
    // Comparing with the space left avoids the overflow that offset + length could have: with 100
    // bytes, offset 90 and length 20, 20 > 10 gives null.
    if (!data_ || offset > size_ || length > size_ - offset) return nullptr;
    return data_ + offset;
  }
  template <class T>
  bool Read(uint64_t offset, T* out) const {
    const unsigned char* p = At(offset, sizeof(T));
    if (!p) return false;
    // Copied because a damaged file may place a structure at an unaligned offset.
    std::memcpy(out, p, sizeof(T));
    return true;
  }

 private:
  bool opened_ = false;
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

bool HasElfMagic(const MappedFile& f) {
  const unsigned char* p = f.At(0, SELFMAG);
  return p && std::memcmp(p, ELFMAG, SELFMAG) == 0;
}

}  // namespace

bool IsElfFile(const std::filesystem::path& file) {
  MappedFile f(file);
  return HasElfMagic(f);
}

ElfRead ReadElfSymbol(const std::filesystem::path& file, std::string_view symbol, std::vector<unsigned char>* bytes) {
  MappedFile f(file);
  if (!f.opened()) return ElfRead::kNoFile;
  Elf64_Ehdr eh;
  if (!HasElfMagic(f) || !f.Read(0, &eh) || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
    return ElfRead::kNotElf;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i)
    if (!f.Read(eh.e_shoff + i * sizeof(Elf64_Shdr), &sections[i])) return ElfRead::kNotElf;

  for (Elf64_Word wanted : {Elf64_Word(SHT_DYNSYM), Elf64_Word(SHT_SYMTAB)}) {
    for (const Elf64_Shdr& table : sections) {
      if (table.sh_type != wanted || table.sh_entsize != sizeof(Elf64_Sym) || table.sh_link >= sections.size())
        continue;
      const Elf64_Shdr& strings = sections[table.sh_link];
      const uint64_t count = table.sh_size / sizeof(Elf64_Sym);
      for (uint64_t i = 0; i < count; ++i) {
        Elf64_Sym sym;
        if (!f.Read(table.sh_offset + i * sizeof(Elf64_Sym), &sym)) return ElfRead::kNotElf;
        if (sym.st_name >= strings.sh_size || sym.st_shndx == SHN_UNDEF || sym.st_shndx >= sections.size())
          continue;
        // The terminating null is compared too, so "foo" does not match an entry "foobar".
        const uint64_t name_len = symbol.size() + 1;
        if (sym.st_name + name_len > strings.sh_size) continue;
        const unsigned char* name = f.At(strings.sh_offset + sym.st_name, name_len);
        if (!name || std::memcmp(name, symbol.data(), symbol.size()) != 0 || name[symbol.size()] != 0) continue;
        const Elf64_Shdr& home = sections[sym.st_shndx];
        // A SHT_NOBITS section, such as .bss, has no bytes in the file to return.
        if (home.sh_type == SHT_NOBITS || sym.st_value < home.sh_addr ||
            sym.st_value - home.sh_addr + sym.st_size > home.sh_size)
          return ElfRead::kNotElf;
        // A symbol's value is an address: with the section at address 0x3000 and file offset
        // 0x2000, a value of 0x3010 is found at 0x2010.
        const unsigned char* data = f.At(home.sh_offset + (sym.st_value - home.sh_addr), sym.st_size);
        if (!data) return ElfRead::kNotElf;
        bytes->assign(data, data + sym.st_size);
        return ElfRead::kOk;
      }
    }
  }
  return ElfRead::kNoSymbol;
}

}  // namespace sb::win
