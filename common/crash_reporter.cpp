/*
 * Catches fatal signals and std::terminate and writes an XML report with the exception, registers,
 * call stack and machine data. A static object runs Install at start-up, which gathers into one
 * shared State what a handler could not safely obtain later: paths, time offset, CPU and system
 * data, unwinder entry points and a signal stack. On a fault OnFatalSignal turns the signal into a
 * code and calls WriteReport, which reads the memory map once and resolves each address against
 * it. An atomic flag admits one report per process. A signal then passes to the handler that was
 * there before, while the terminate path ends the process.
 */
#include "crash_reporter.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cerrno>
#include <cpuid.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace quill::crash {
namespace {

// ---- state taken at installation ------------------------------------------

constexpr size_t kFolderSize = 256;
// Limits both stack walks, so a runaway recursion cannot fill the report.
constexpr int kMaxStackItems = 30;
// The position in this list is also the index into State::previous, so both stay in step through
// kSignalCount.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

// Filled by Install and SetReportFolder in normal running and only read at fault time, apart from
// the written flag.
struct State {
  bool installed = false;
  struct sigaction previous[kSignalCount] = {};
  std::terminate_handler previousTerminate = nullptr;
  stack_t altStack = {};
  // Empty means that defaultFolder is used; otherwise it ends with "/", because file names are
  // appended directly.
  char folder[kFolderSize] = {};
  char defaultFolder[1024] = {};
  char exePath[4096] = {};
  // Points into exePath, so it stays valid only while that buffer is unchanged.
  const char* exeName = "";
  long utcOffset = 0;  // seconds east of UTC, for the report's local times
  unsigned cpuCount = 0, cpuType = 8664, cpuLevel = 0, cpuRevision = 0;
  unsigned osMajor = 0, osMinor = 0, osBuild = 0;
  char osText[256] = {};
  using BacktraceFn = _Unwind_Reason_Code (*)(_Unwind_Trace_Fn, void*);
  using GetIpFn = _Unwind_Ptr (*)(_Unwind_Context*);
  using GetCfaFn = _Unwind_Word (*)(_Unwind_Context*);
  // These stay null when the lookup in Install fails. Without the first two the frame-pointer walk
  // is used; without the third, frames are reported as 0.
  BacktraceFn unwindBacktrace = nullptr;
  GetIpFn unwindGetIp = nullptr;
  GetCfaFn unwindGetCfa = nullptr;
  std::atomic<bool> written{false};
  std::atomic<bool> forceFrameWalk{false};
};

// A function-local static is built on first use, so the installer and static constructors
// elsewhere can use it in any order.
State& S() {
  static State state;
  return state;
}

// Scratch space of the handler: nothing is allocated at fault time.
char g_maps[1 << 20];
// Static rather than local, since the handler's own stack is 64 KiB, no larger than this buffer
// alone.
char g_mounts[64 << 10];

// ---- small async-signal-safe helpers --------------------------------------

size_t Length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

void Copy(char* to, size_t size, const char* from) {
  size_t n = 0;
  // The n + 1 keeps room for the terminating zero, so size must be at least 1. With size 4,
  // "abcdef" is cut to "abc".
  for (; from[n] && n + 1 < size; ++n) to[n] = from[n];
  to[n] = 0;
}

// True when length bytes at address can be read: the kernel copies them for
// us and reports a bad address instead of faulting.
bool Readable(uintptr_t address, size_t length) {
  char scratch[64];
  while (length > 0) {
    size_t part = length < sizeof(scratch) ? length : sizeof(scratch);
    iovec local{scratch, part};
    iovec remote{reinterpret_cast<void*>(address), part};
    // A partial copy counts as unreadable too. A length of 100 is probed as 64 and then 36 bytes;
    // a length of 0 is readable without a probe. If the system refuses the call, the answer is
    // false, and callers skip the memory.
    if (syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0) != static_cast<long>(part)) return false;
    address += part;
    length -= part;
  }
  return true;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(long days, int& year, int& month, int& day) {
  // Moves the origin to 0000-03-01. With years starting in March the leap day comes last and does
  // not shift the other months. For day 0 this gives era 4, doe 135080, yoe 369, doy 306 and mp
  // 10, hence 1970-01-01.
  days += 719468;
  // Division truncates toward zero, so negative days are lowered first to round down: day -1 of
  // the shifted count falls in era -1, not 0, and doe stays within 0 to 146096.
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so they add one.
  year = int(yoe + era * 400 + (month <= 2));
}

struct Civil {
  int year, month, day, hour, minute, second, millisecond;
};

Civil ToCivil(long seconds, int millisecond) {
  Civil c{};
  long days = seconds / 86400;
  long rest = seconds % 86400;
  // The remainder of a negative time is negative. For -1 second, days 0 and rest -1 become day -1
  // and 86399, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, c.year, c.month, c.day);
  c.hour = int(rest / 3600);
  c.minute = int(rest / 60 % 60);
  c.second = int(rest % 60);
  c.millisecond = millisecond;
  return c;
}

Civil LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Local time is plain addition here because localtime_r may take locks or allocate, which a
  // signal handler must not do. The offset is the one last stored by ReadLocalOffset.
  return ToCivil(now.tv_sec + S().utcOffset, int(now.tv_nsec / 1000000));
}

// A text of fixed capacity built without allocating.
struct Text {
  // Text beyond 1023 characters is dropped silently and the result stays terminated, so longer
  // content goes to Report directly.
  char data[1024];
  size_t length = 0;
  Text() { data[0] = 0; }
  Text& Add(const char* s) {
    while (*s && length + 1 < sizeof(data)) data[length++] = *s++;
    data[length] = 0;
    return *this;
  }
  Text& AddChar(char c) {
    if (length + 1 < sizeof(data)) data[length++] = c;
    data[length] = 0;
    return *this;
  }
  // Zero-padded to width digits of the given base (16 lower-case or 10).
  Text& AddNumber(unsigned long long value, int base, int width = 1) {
    char digits[32];
    int n = 0;
    // Digits come out lowest first and are then added in reverse. The loop runs at least once, so
    // 0 yields "0"; 7 in base 10 with width 3 collects 7, 0, 0 and is added as "007".
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value && n < 32);
    while (n < width && n < 32) digits[n++] = '0';
    while (n) AddChar(digits[--n]);
    return *this;
  }
  Text& Hex(unsigned long long value, int width) { return AddNumber(value, 16, width); }
  Text& Dec(unsigned long long value, int width = 1) { return AddNumber(value, 10, width); }
};

// "<program> YYYY-MM-DD hh-mm-ss.mmm.xml"
void AddFileName(Text& t, const char* program, const Civil& c) {
  // WriteReport and ReportFileName share this, so the predicted name and the real one have the
  // same form.
  t.Add(program).AddChar(' ').Dec(unsigned(c.year), 4).AddChar('-').Dec(unsigned(c.month), 2).AddChar('-');
  t.Dec(unsigned(c.day), 2).AddChar(' ').Dec(unsigned(c.hour), 2).AddChar('-').Dec(unsigned(c.minute), 2);
  t.AddChar('-').Dec(unsigned(c.second), 2).AddChar('.').Dec(unsigned(c.millisecond), 3).Add(".xml");
}

// The report file, written in the original's text mode: every line feed
// goes out as CR LF, a lone carriage return stays one byte.
struct Report {
  int fd = -1;
  char buffer[4096];
  size_t used = 0;

  void Flush() {
    size_t done = 0;
    while (done < used) {
      ssize_t n = write(fd, buffer + done, used - done);
      if (n < 0 && errno == EINTR) continue;
      // write may accept only part, hence the loop. Any error other than an interruption drops the
      // rest, so a full disk cannot hang the handler.
      if (n <= 0) break;
      done += size_t(n);
    }
    used = 0;
  }
  void Byte(char c) {
    if (used == sizeof(buffer)) Flush();
    buffer[used++] = c;
  }
  void Raw(const char* s) {
    for (; *s; ++s) {
      if (*s == '\n') Byte('\r');
      Byte(*s);
    }
  }
  void Raw(const Text& t) { Raw(t.data); }
  // An attribute value from the system (a path): the XML specials escaped
  // and every character beyond ASCII as a character reference, so the text
  // reads the same under the declared encoding whatever the path holds.
  void Escaped(const char* s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
      unsigned c = *p;
      if (c == '&') {
        Raw("&amp;");
      } else if (c == '<') {
        Raw("&lt;");
      } else if (c == '>') {
        Raw("&gt;");
      } else if (c == '"') {
        Raw("&quot;");
      } else if (c < 0x80) {
        // Control characters become "?" because XML 1.0 does not allow most of them, even as
        // references.
        Byte(char(c < 0x20 ? '?' : c));
      } else {
        // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start
        // a sequence. For E5 BC 82 extra is 2, the code starts as 5, grows to 0x17C and ends as
        // 0x5F02, written as a hexadecimal reference.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        unsigned code = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        bool ok = extra > 0;
        for (int i = 1; ok && i <= extra; ++i) {
          // The terminating zero fails this test as well, so a sequence cut off at the end of the
          // string is never read past.
          if ((p[i] & 0xC0) != 0x80) ok = false;
          else code = (code << 6) | (p[i] & 0x3F);
        }
        if (!ok) {
          Byte('?');
          // Only the lead byte is given up; the next byte is examined afresh, as it may start a
          // valid character.
          ++p;
          continue;
        }
        Text ref;
        ref.Add("&#x").Hex(code, 1).AddChar(';');
        Raw(ref);
        p += extra;
      }
      ++p;
    }
  }
  void Close() {
    // Report has no destructor, so without this call up to a full buffer of text would never reach
    // the file.
    Flush();
    close(fd);
    fd = -1;
  }
};

// ---- modules: the mappings of this process --------------------------------

struct Mapping {
  // The range includes start and excludes end; offset is the position in the file at which the
  // mapping begins.
  uintptr_t start = 0, end = 0, offset = 0;
  char path[512] = {};
};

// Reads /proc/self/maps into the scratch buffer; its length.
size_t ReadWholeFile(const char* path, char* into, size_t capacity) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  // The buffer is left as it was, without a new terminator, so a caller must test the length or
  // pass a buffer that already holds a valid string.
  if (fd < 0) return 0;
  size_t total = 0;
  // Files under /proc arrive in pieces, so reading goes on until read returns 0. One byte is kept
  // back for the terminator, and longer content is cut.
  while (total + 1 < capacity) {
    ssize_t n = read(fd, into + total, capacity - 1 - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += size_t(n);
  }
  close(fd);
  into[total] = 0;
  return total;
}

// Leaves p on the first character that is not a lower-case hex digit, which is the form the kernel
// writes. No digits at all give 0.
uintptr_t ParseHex(const char*& p) {
  uintptr_t v = 0;
  for (;; ++p) {
    char c = *p;
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + uintptr_t(d);
  }
  return v;
}

// One line of the maps file: "start-end perms offset dev inode   path".
bool ParseMapsLine(const char*& p, Mapping& m) {
  // p is advanced past the line for the caller's loop, and the end of the text ends that loop.
  if (!*p) return false;
  m = Mapping{};
  m.start = ParseHex(p);
  if (*p == '-') ++p;
  m.end = ParseHex(p);
  for (int field = 0; field < 1 && *p && *p != '\n'; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '\n') ++p;  // perms
  }
  while (*p == ' ') ++p;
  m.offset = ParseHex(p);
  for (int field = 0; field < 2; ++field) {  // dev, inode
    while (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '\n') ++p;
  }
  while (*p == ' ') ++p;
  size_t n = 0;
  // The path is taken up to the line end because it may contain spaces. It stays empty for an
  // anonymous mapping, and one longer than the field is cut while p still moves on to the next
  // line.
  while (*p && *p != '\n') {
    if (n + 1 < sizeof(m.path)) m.path[n++] = *p;
    ++p;
  }
  m.path[n] = 0;
  if (*p == '\n') ++p;
  return true;
}

struct ModuleAddress {
  char path[512] = {};
  // 0 means that no segment was found, even if the path is set.
  unsigned section = 0;  // the module's loadable segment, from 1
  uintptr_t offset = 0;
};

// Finds the file mapped at an address and, from its ELF program headers in
// memory, the loadable segment that holds the address (both ends
// included, as the original counted sections) and the offset inside it.
ModuleAddress FindModule(uintptr_t address, size_t mapsLength) {
  ModuleAddress result;
  if (mapsLength == 0) return result;
  Mapping m, hit;
  bool found = false;
  for (const char* p = g_maps; ParseMapsLine(p, m);) {
    // The leading "/" leaves out anonymous memory and names such as [stack], which have no file to
    // report.
    if (address >= m.start && address < m.end && m.path[0] == '/') {
      hit = m;
      found = true;
      break;
    }
  }
  if (!found) return result;
  uintptr_t base = 0;
  for (const char* p = g_maps; ParseMapsLine(p, m);) {
    // The mapping at file offset 0 holds the ELF header, while the hit is often a later one, such
    // as the code. The same file may be loaded twice, hence the search for the closest start.
    if (m.offset == 0 && std::strcmp(m.path, hit.path) == 0 && m.start <= address) {
      if (base == 0 || m.start > base) base = m.start;  // the nearest load below the address
    }
  }
  // Set before the header checks, so the report names the file even when its segments cannot be
  // read.
  Copy(result.path, sizeof(result.path), hit.path);
  if (base == 0 || !Readable(base, sizeof(Elf64_Ehdr))) return result;
  Elf64_Ehdr eh;
  std::memcpy(&eh, reinterpret_cast<const void*>(base), sizeof(eh));
  // The entry size must match the struct the loop steps by, and the count is bounded so that
  // damaged memory cannot send the handler on a long walk.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > 256) {
    return result;
  }
  uintptr_t table = base + eh.e_phoff;
  if (!Readable(table, size_t(eh.e_phnum) * sizeof(Elf64_Phdr))) return result;
  uintptr_t bias = 0;
  bool haveBias = false;
  unsigned loadIndex = 0;
  for (unsigned i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, reinterpret_cast<const void*>(table + i * sizeof(Elf64_Phdr)), sizeof(ph));
    if (ph.p_type != PT_LOAD) continue;
    ++loadIndex;
    if (!haveBias) {
      // The bias is the distance between linked and actual addresses. A first segment with p_vaddr
      // 0x400000 and p_offset 0 at base 0x400000 gives 0; with p_vaddr 0 the bias is the base
      // itself.
      bias = base - (ph.p_vaddr - ph.p_offset);
      haveBias = true;
    }
    uintptr_t from = bias + ph.p_vaddr;
    // Memory size exceeds file size where zero-initialised data follows, so the larger one covers
    // addresses there too.
    uintptr_t size = ph.p_filesz > ph.p_memsz ? ph.p_filesz : ph.p_memsz;
    if (address >= from && address <= from + size) {
      result.section = loadIndex;
      result.offset = address - from;
      return result;
    }
  }
  return result;
}

// `LastModify="..." FileSize="..." FileVer=""` of a file; nothing when the
// file cannot be found. Our files carry no version resource.
void FileAttributes(const char* path, Text& out) {
  struct stat st;
  // With an empty path or a failed stat nothing is added, and the element is written without these
  // attributes.
  if (!path[0] || stat(path, &st) != 0) return;
  Civil c = ToCivil(st.st_mtime, 0);  // in UTC, as the original wrote it
  out.Add("LastModify=\"").Dec(unsigned(c.year), 4).AddChar('-').Dec(unsigned(c.month), 2).AddChar('-');
  out.Dec(unsigned(c.day), 2).AddChar(' ').Dec(unsigned(c.hour), 2).AddChar(':').Dec(unsigned(c.minute), 2);
  out.AddChar(':').Dec(unsigned(c.second), 2).Add("\" FileSize=\"").Dec(uint32_t(st.st_size));
  out.Add("\" FileVer=\"\"");
}

// `<attribute>="<path>" ` and the file's attributes.
void WritePathAndAttributes(Report& r, const char* attribute, const char* path) {
  r.Raw(attribute);
  r.Raw("=\"");
  // Goes straight to the report because exePath can hold far more than a Text accepts.
  r.Escaped(path);
  r.Raw("\" ");
  Text attrs;
  FileAttributes(path, attrs);
  r.Raw(attrs);
}

void WriteModule(Report& r, const ModuleAddress& module) { WritePathAndAttributes(r, "Module", module.path); }

// ---- the stack --------------------------------------------------------------

struct Frame {
  uintptr_t address, frame;
};

struct UnwindWalk {
  // Larger than kMaxStackItems because the handler's own frames are collected first and discarded
  // later.
  Frame frames[96];
  int count = 0;
};

_Unwind_Reason_Code CollectFrame(_Unwind_Context* context, void* arg) {
  auto* walk = static_cast<UnwindWalk*>(arg);
  // Any result other than _URC_NO_REASON stops the walk, so this bounds it when the array is full.
  if (walk->count >= int(sizeof(walk->frames) / sizeof(walk->frames[0]))) return _URC_END_OF_STACK;
  walk->frames[walk->count].address = S().unwindGetIp(context);
  walk->frames[walk->count].frame = S().unwindGetCfa ? S().unwindGetCfa(context) : 0;
  ++walk->count;
  return _URC_NO_REASON;
}

void WriteStackItem(Report& r, uintptr_t address, uintptr_t frame, size_t mapsLength) {
  ModuleAddress module = FindModule(address, mapsLength);
  // Position is segment and offset in hex, for example 0002:0000000000001a30; an unresolved
  // address has 0000 and zeros.
  Text head;
  head.Add("\t\t\t<StackItem Address=\"").Hex(address, 16).Add("\" Frame=\"").Hex(frame, 16);
  head.Add("\" Position=\"").Hex(module.section, 4).AddChar(':').Hex(module.offset, 16).Add("\" ");
  r.Raw(head);
  WriteModule(r, module);
  r.Raw(" />\r");
}

// The preferred walk: the unwinder of the C++ run time, from the handler
// through the signal frame into the faulting code. Frames of the handler
// itself are left out: the walk starts at the faulting instruction.
bool WriteUnwoundStack(Report& r, uintptr_t pc, bool fromSignal, size_t mapsLength) {
  // Each return of false comes before anything is written, so the caller can start the other walk
  // without leaving half an element.
  if (S().forceFrameWalk || !S().unwindBacktrace || !S().unwindGetIp) return false;
  // Static to spare the small signal stack; the written flag ensures that a single report uses it.
  static UnwindWalk walk;
  walk.count = 0;
  S().unwindBacktrace(CollectFrame, &walk);
  int first = -1;
  for (int i = 0; i < walk.count; ++i) {
    // For a signal frame the unwinder reports the interrupted instruction itself, which equals the
    // saved rip, so the match marks where the handler's frames end.
    if (walk.frames[i].address == pc) {
      first = i;
      break;
    }
  }
  // Outside a signal the walk starts in the reporter: its own two frames
  // (this walk and the report) are left out.
  if (first < 0 && !fromSignal && walk.count > 2) first = 2;
  if (first < 0) return false;
  r.Raw("\t\t<StackWalk type=\"ImageHlp\">\r");
  for (int i = first, n = 0; i < walk.count && n < kMaxStackItems; ++i, ++n) {
    WriteStackItem(r, walk.frames[i].address, walk.frames[i].frame, mapsLength);
  }
  r.Raw("\t\t</StackWalk>\r");
  return true;
}

// The fallback: the frame-pointer chain. Each frame holds the caller's
// frame pointer and, after it, the return address.
void WriteFramePointerStack(Report& r, uintptr_t pc, uintptr_t fp, size_t mapsLength) {
  static const char kNote[] = "crash reporter: no unwinder, walking the frame-pointer chain\n";
  (void)!write(STDERR_FILENO, kNote, sizeof(kNote) - 1);
  r.Raw("\t\t<StackWalk type=\"Intel\">\r");
  for (int n = 0; n < kMaxStackItems; ++n) {
    // The item is written before fp is checked, so the faulting address is listed even when the
    // frame pointer is useless.
    WriteStackItem(r, pc, fp, mapsLength);
    if (!Readable(fp, 2 * sizeof(uintptr_t))) break;
    uintptr_t words[2];
    std::memcpy(words, reinterpret_cast<const void*>(fp), sizeof(words));
    uintptr_t next = words[0];
    // The stack grows downward, so a caller's frame must lie higher. Requiring next > fp rules out
    // cycles, and the alignment and read checks stop at a register that was used for ordinary
    // data.
    if (next % sizeof(uintptr_t) != 0 || next <= fp || !Readable(next, 2 * sizeof(uintptr_t))) break;
    pc = words[1];
    fp = next;
  }
  r.Raw("\t\t</StackWalk>\r");
}

// ---- the machine ------------------------------------------------------------

void WriteSysInfo(Report& r) {
  const State& s = S();
  r.Raw("\t<SysInfo>\r");
  Text cpu;
  cpu.Add("\t\t<CPUInfo NumberOfProcessors=\"").Dec(s.cpuCount).Add("\" ProcessorType=\"").Dec(s.cpuType);
  cpu.Add("\" ProcessorLevel=\"").Dec(s.cpuLevel).Add("\" ProcessorRevision=\"").Dec(s.cpuRevision).Add("\" />\r");
  r.Raw(cpu);
  Text os;
  os.Add("\t\t<OSInfo PlatformId=\"0\" Version=\"").Dec(s.osMajor).AddChar('.').Dec(s.osMinor).AddChar('.');
  os.Dec(s.osBuild).Add("\" CSDVersion=\"");
  r.Raw(os);
  r.Escaped(s.osText);
  r.Raw("\"/>\r");

  struct sysinfo si {};
  unsigned long long totalPhys = 0, availPhys = 0;
  if (sysinfo(&si) == 0) {
    // The kernel counts memory in units of mem_unit bytes, so the product is needed to get bytes.
    totalPhys = (unsigned long long)si.totalram * si.mem_unit;
    availPhys = (unsigned long long)si.freeram * si.mem_unit;
  }
  // The user half of the 47-bit address space, less what the process maps.
  const unsigned long long totalVirtual = 1ull << 47;
  unsigned long long mapped = 0;
  char statm[128];
  if (ReadWholeFile("/proc/self/statm", statm, sizeof(statm)) > 0) {
    // The first field of statm is the total mapped size in pages: 2500 pages of 4096 bytes make
    // 10240000 bytes.
    for (const char* p = statm; *p >= '0' && *p <= '9'; ++p) mapped = mapped * 10 + unsigned(*p - '0');
    mapped *= (unsigned long long)sysconf(_SC_PAGESIZE);
  }
  Text mem;
  // All sizes here are in MiB, through the shift by 20; 2^47 bytes become 134217728.
  mem.Add("\t\t<MemoryInfo TotalPhys=\"").Dec(uint32_t(totalPhys >> 20)).Add("\" AvailPhys=\"");
  mem.Dec(uint32_t(availPhys >> 20)).Add("\"  TotalVirtual=\"").Dec(uint32_t(totalVirtual >> 20));
  mem.Add("\" AvailVirtual=\"").Dec(uint32_t((totalVirtual - mapped) >> 20)).Add("\" />\r");
  r.Raw(mem);

  // In place of drive letters: every mounted file system that stores files.
  static const char* const kPseudo[] = {"proc",    "sysfs",       "devpts",   "cgroup",   "cgroup2", "securityfs",
                                        "pstore",  "bpf",         "tracefs",  "debugfs",  "mqueue",  "configfs",
                                        "fusectl", "binfmt_misc", "autofs",   "hugetlbfs", "devtmpfs", "nsfs",
                                        "efivarfs", "ramfs",      "rpc_pipefs", "tmpfs"};
  r.Raw("\t\t<FreeSpace>\r");
  // The result can be ignored: if the file cannot be opened, the static buffer is still all zeros
  // and the loop below ends at once.
  ReadWholeFile("/proc/self/mounts", g_mounts, sizeof(g_mounts));
  int listed = 0;
  for (const char* p = g_mounts; *p && listed < 64;) {
    // "device mountpoint type options dump pass"
    while (*p && *p != ' ' && *p != '\n') ++p;
    char mount[512];
    size_t n = 0;
    if (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '\n') {
      char c = *p++;
      // The mounts file writes blanks and similar characters in a path as octal escapes: \040
      // gives 0*64 + 4*8 + 0 = 32, a space. Without decoding, statvfs would not find such a path.
      if (c == '\\' && p[0] >= '0' && p[0] <= '7' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7') {
        c = char((p[0] - '0') * 64 + (p[1] - '0') * 8 + (p[2] - '0'));
        p += 3;
      }
      if (n + 1 < sizeof(mount)) mount[n++] = c;
    }
    mount[n] = 0;
    char type[64];
    n = 0;
    if (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '\n') {
      if (n + 1 < sizeof(type)) type[n++] = *p;
      ++p;
    }
    type[n] = 0;
    while (*p && *p != '\n') ++p;
    if (*p == '\n') ++p;
    bool pseudo = false;
    for (const char* k : kPseudo) pseudo = pseudo || std::strcmp(k, type) == 0;
    struct statvfs fs;
    // p already stands on the next line, so skipping an entry here cannot stall the loop. Entries
    // with no blocks have no storage to report.
    if (pseudo || mount[0] != '/' || statvfs(mount, &fs) != 0 || fs.f_blocks == 0) continue;
    r.Raw("\t\t\t<DriveFree Mount=\"");
    r.Escaped(mount);
    Text free;
    // The product is taken before the shift, giving MiB. f_bavail counts the blocks open to
    // unprivileged users.
    free.Add("\" Free=\"").Dec((unsigned long long)fs.f_bavail * fs.f_frsize >> 20).Add("\" />\r");
    r.Raw(free);
    ++listed;
  }
  r.Raw("\t\t</FreeSpace>\r");
  r.Raw("\t</SysInfo>\r");
}

// ---- the report -------------------------------------------------------------

struct Registers {
  uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0;
  uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  uint64_t rip = 0, rsp = 0, rbp = 0, flags = 0;
  unsigned cs = 0, ss = 0, fs = 0, gs = 0;
};

Registers FromContext(const ucontext_t* uc) {
  Registers g;
  // Without a context every register is reported as zero.
  if (!uc) return g;
  const greg_t* r = uc->uc_mcontext.gregs;
  g.rax = uint64_t(r[REG_RAX]);
  g.rbx = uint64_t(r[REG_RBX]);
  g.rcx = uint64_t(r[REG_RCX]);
  g.rdx = uint64_t(r[REG_RDX]);
  g.rsi = uint64_t(r[REG_RSI]);
  g.rdi = uint64_t(r[REG_RDI]);
  g.r8 = uint64_t(r[REG_R8]);
  g.r9 = uint64_t(r[REG_R9]);
  g.r10 = uint64_t(r[REG_R10]);
  g.r11 = uint64_t(r[REG_R11]);
  g.r12 = uint64_t(r[REG_R12]);
  g.r13 = uint64_t(r[REG_R13]);
  g.r14 = uint64_t(r[REG_R14]);
  g.r15 = uint64_t(r[REG_R15]);
  g.rip = uint64_t(r[REG_RIP]);
  g.rsp = uint64_t(r[REG_RSP]);
  g.rbp = uint64_t(r[REG_RBP]);
  g.flags = uint64_t(r[REG_EFL]);
  // cs, gs, fs and (on kernels that save it) ss, 16 bits each.
  const uint64_t packed = uint64_t(r[REG_CSGSFS]);
  // For example, a packed value of 0x002b000000000033 yields cs 0x33 and ss 0x2b.
  g.cs = unsigned(packed & 0xFFFF);
  g.gs = unsigned(packed >> 16 & 0xFFFF);
  g.fs = unsigned(packed >> 32 & 0xFFFF);
  g.ss = unsigned(packed >> 48 & 0xFFFF);
  return g;
}

void WriteReport(unsigned code, const Registers& g, bool fromSignal) {
  State& s = S();
  const char* folder = s.folder[0] ? s.folder : s.defaultFolder;
  if (!s.folder[0]) {
    // Ostrel/ and Ostrel/Exceptions/ of the user's data folder.
    char parent[sizeof(s.defaultFolder)];
    // mkdir creates one level at a time, so the parent comes first: the final "/" is dropped, then
    // the last component is cut off, leaving the path up to Ostrel.
    Copy(parent, sizeof(parent), s.defaultFolder);
    size_t n = Length(parent);
    if (n > 0) parent[n - 1] = 0;  // drop the final "/"
    char* cut = std::strrchr(parent, '/');
    if (cut) {
      *cut = 0;
      mkdir(parent, 0700);
    }
  }
  // An existing folder is the usual case, so the result is not checked; if the folder is unusable,
  // open below fails.
  mkdir(folder, 0700);

  Civil now = LocalNow();
  Text path;
  path.Add(folder);
  AddFileName(path, s.exeName, now);
  Report r;
  r.fd = open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The caller has already set the written flag, so there is no second attempt.
  if (r.fd < 0) return;

  // Read once for the whole report; each FindModule call scans this same copy.
  const size_t mapsLength = ReadWholeFile("/proc/self/maps", g_maps, sizeof(g_maps));
  r.Raw("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n");
  r.Raw("<ErrorReport ");
  WritePathAndAttributes(r, "Exe", s.exePath);
  Text time;
  time.Add(" Time=\"").Dec(unsigned(now.year), 4).AddChar('-').Dec(unsigned(now.month), 2).AddChar('-');
  time.Dec(unsigned(now.day), 2).AddChar(' ').Dec(unsigned(now.hour), 2).AddChar(':').Dec(unsigned(now.minute), 2);
  time.AddChar(':').Dec(unsigned(now.second), 2).AddChar('.').Dec(unsigned(now.millisecond), 3).Add("\">\n");
  r.Raw(time);
  r.Raw("\t<ReportVersion Version=\"1.5.0.0\" />\r");

  ModuleAddress module = FindModule(g.rip, mapsLength);
  Text ex;
  ex.Add("\t<Exception Code=\"").Hex(code, 8).Add("\"  Name=\"");
  r.Raw(ex);
  const char* name = ExceptionName(code);
  // Written raw because the C++ name is already in the bytes of the declared encoding; Escaped
  // would misread them as UTF-8.
  r.Raw(name ? name : "UNKNOWN");
  Text where;
  where.Add("\" Addr=\"").Hex(g.rip, 16).Add("\" ModuleAddr=\"").Hex(module.section, 4).AddChar(':');
  where.Hex(module.offset, 16).Add("\" ");
  r.Raw(where);
  WriteModule(r, module);
  r.Raw(">\r\t</Exception>\r");

  Text regs;
  // The whole element is built in one Text, so added fields must keep it within 1023 characters or
  // its end is lost.
  regs.Add("\t<Registers  RAX=\"").Hex(g.rax, 16).Add("\"  RBX=\"").Hex(g.rbx, 16).Add("\"  RCX=\"").Hex(g.rcx, 16);
  regs.Add("\"  RDX=\"").Hex(g.rdx, 16).Add("\"  RSI=\"").Hex(g.rsi, 16).Add("\"  RDI=\"").Hex(g.rdi, 16);
  regs.Add("\" \r\t\t\t    R8=\"").Hex(g.r8, 16).Add("\"  R9=\"").Hex(g.r9, 16).Add("\"  R10=\"").Hex(g.r10, 16);
  regs.Add("\"  R11=\"").Hex(g.r11, 16).Add("\" \r\t\t\t    R12=\"").Hex(g.r12, 16).Add("\"  R13=\"").Hex(g.r13, 16);
  regs.Add("\"  R14=\"").Hex(g.r14, 16).Add("\"  R15=\"").Hex(g.r15, 16);
  regs.Add("\" \r\t\t\t    CS=\"").Hex(g.cs, 4).Add("\"  RIP=\"").Hex(g.rip, 16);
  regs.Add("\" \r\t\t\t    SS=\"").Hex(g.ss, 4).Add("\"  RSP=\"").Hex(g.rsp, 16).Add("\"  RBP=\"").Hex(g.rbp, 16);
  regs.Add("\" \r\t\t\t    FS=\"").Hex(g.fs, 4).Add("\"  GS=\"").Hex(g.gs, 4);
  regs.Add("\" \r\t\t\t    Flags=\"").Hex(g.flags, 8).Add("\" >\r\t</Registers>\r");
  r.Raw(regs);

  r.Raw("\t<CallStack>\r");
  if (!WriteUnwoundStack(r, g.rip, fromSignal, mapsLength)) WriteFramePointerStack(r, g.rip, g.rbp, mapsLength);
  r.Raw("\t</CallStack>\r");
  WriteSysInfo(r);
  r.Raw("</ErrorReport>\n");
  r.Close();
}

// ---- the handlers -----------------------------------------------------------

int SignalIndex(int sig) {
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == sig) return i;
  }
  // Keeps the handler from indexing previous with a signal it does not own.
  return -1;
}

unsigned CodeOfSignal(int sig, const siginfo_t* info, const ucontext_t* uc) {
  const int how = info ? info->si_code : 0;
  switch (sig) {
    case SIGSEGV: {
      // A fault just below the stack pointer is the stack's guard page.
      if (info && uc) {
        uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
        uintptr_t sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
        // With sp 0x7ffd00010000 the window runs from 0x7ffd00000000 to 0x7ffd00011000. Adding to
        // fault, rather than subtracting from sp, avoids wrapping below zero; a null access lies
        // far outside and stays an access violation.
        if (fault + 65536 >= sp && fault <= sp + 4096) return CODE_STACK_OVERFLOW;
      }
      return CODE_ACCESS_VIOLATION;
    }
    case SIGBUS:
      return how == BUS_ADRALN ? CODE_DATATYPE_MISALIGNMENT : CODE_IN_PAGE_ERROR;
    case SIGILL:
      return how == ILL_PRVOPC || how == ILL_PRVREG ? CODE_PRIV_INSTRUCTION : CODE_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (how) {
        case FPE_INTDIV: return CODE_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return CODE_INT_OVERFLOW;
        case FPE_FLTDIV: return CODE_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return CODE_FLT_OVERFLOW;
        case FPE_FLTUND: return CODE_FLT_UNDERFLOW;
        case FPE_FLTRES: return CODE_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return CODE_ARRAY_BOUNDS_EXCEEDED;
        // Also covers a SIGFPE sent by a process, whose code matches no arithmetic cause.
        default: return CODE_FLT_INVALID_OPERATION;
      }
    case SIGTRAP:
      return how == TRAP_TRACE ? CODE_SINGLE_STEP : CODE_BREAKPOINT;
    case SIGSYS:
      return CODE_INVALID_DISPOSITION;
    default:
      // SIGABRT has no case of its own and ends up here.
      return CODE_FATAL_APP_EXIT;
  }
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  // The report's system calls change errno, which the interrupted code may still read if execution
  // resumes.
  const int saved = errno;
  const auto* uc = static_cast<const ucontext_t*>(context);
  // exchange lets exactly one caller in: a second thread, or a fault while reporting, skips the
  // report and goes on to the previous handler.
  if (!S().written.exchange(true)) WriteReport(CodeOfSignal(sig, info, uc), FromContext(uc), true);
  // The previous handler decides how the process ends: it is put back and
  // the signal delivered again, by returning to a faulting instruction or,
  // for a sent signal, by sending it once more.
  int i = SignalIndex(sig);
  if (i >= 0) sigaction(sig, &S().previous[i], nullptr);
  // A code of 0 or less marks a signal sent by a process, which would not recur by itself. The
  // signal is blocked while its handler runs, so the raised one is delivered after the return, to
  // the restored handler.
  if (!info || info->si_code <= 0 || sig == SIGABRT) raise(sig);
  errno = saved;
}

[[noreturn]] void OnTerminate() {
  if (!S().written.exchange(true)) {
    ucontext_t uc;
    // There is no signal context here, so the registers are captured on the spot, and the report
    // describes this function rather than the throw.
    getcontext(&uc);
    WriteReport(CODE_CPP_EXCEPTION, FromContext(&uc), false);
  }
  // A failure, never the success that the original's exit(0) reported.
  _exit(EXIT_FAILURE);
}

void ReadMachine(State& s) {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf reports failure as -1; at least one processor is assumed then.
  s.cpuCount = n > 0 ? unsigned(n) : 1;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    // For eax 0x000906EA family is 6, model 0xE and stepping 0xA. The extended bits add 9 << 4, so
    // model is 0x9E and the revision 0x9E0A.
    unsigned family = (a >> 8) & 0xF, model = (a >> 4) & 0xF, stepping = a & 0xF;
    if (family == 0xF) family += (a >> 20) & 0xFF;
    if (family == 0x6 || family >= 0xF) model += ((a >> 16) & 0xF) << 4;
    s.cpuLevel = family;
    s.cpuRevision = model << 8 | stepping;
  }
  utsname u{};
  if (uname(&u) == 0) {
    const char* p = u.release;
    unsigned* parts[] = {&s.osMajor, &s.osMinor, &s.osBuild};
    for (unsigned* part : parts) {
      while (*p >= '0' && *p <= '9') *part = *part * 10 + unsigned(*p++ - '0');
      if (*p == '.') ++p;
      else break;
    }
    Text t;
    t.Add(u.sysname).AddChar(' ').Add(u.release).AddChar(' ').Add(u.version);
    Copy(s.osText, sizeof(s.osText), t.data);
  }
}

void ReadLocalOffset(State& s) {
  time_t now = time(nullptr);
  tm local{};
  // tm_gmtoff includes daylight saving time in force now; UTC+8 gives 28800. On failure the
  // earlier offset stays.
  if (localtime_r(&now, &local)) s.utcOffset = local.tm_gmtoff;
}

struct Installer {
  // Runs during static initialisation, so faults before main are caught once this object is built;
  // its destructor puts the old handlers back at exit.
  Installer() { Install(); }
  ~Installer() { Uninstall(); }
} g_installer;

}  // namespace

const char* ExceptionName(unsigned code) {
  switch (code) {
    case CODE_GUARD_PAGE: return "GUARD_PAGE";
    case CODE_DATATYPE_MISALIGNMENT: return "DATATYPE_MISALIGNMENT";
    case CODE_BREAKPOINT: return "BREAKPOINT";
    case CODE_SINGLE_STEP: return "SINGLE_STEP";
    case CODE_ACCESS_VIOLATION: return "ACCESS_VIOLATION";
    case CODE_IN_PAGE_ERROR: return "IN_PAGE_ERROR";
    case CODE_INVALID_HANDLE: return "INVALID_HANDLE";
    case CODE_ILLEGAL_INSTRUCTION: return "ILLEGAL_INSTRUCTION";
    case CODE_NONCONTINUABLE_EXCEPTION: return "NONCONTINUABLE_EXCEPTION";
    case CODE_INVALID_DISPOSITION: return "INVALID_DISPOSITION";
    case CODE_ARRAY_BOUNDS_EXCEEDED: return "ARRAY_BOUNDS_EXCEEDED";
    case CODE_FLT_DENORMAL_OPERAND: return "FLT_DENORMAL_OPERAND";
    case CODE_FLT_DIVIDE_BY_ZERO: return "FLT_DIVIDE_BY_ZERO";
    case CODE_FLT_INEXACT_RESULT: return "FLT_INEXACT_RESULT";
    case CODE_FLT_INVALID_OPERATION: return "FLT_INVALID_OPERATION";
    case CODE_FLT_OVERFLOW: return "FLT_OVERFLOW";
    case CODE_FLT_STACK_CHECK: return "FLT_STACK_CHECK";
    case CODE_FLT_UNDERFLOW: return "FLT_UNDERFLOW";
    case CODE_INT_DIVIDE_BY_ZERO: return "INT_DIVIDE_BY_ZERO";
    case CODE_INT_OVERFLOW: return "INT_OVERFLOW";
    case CODE_PRIV_INSTRUCTION: return "PRIV_INSTRUCTION";
    case CODE_STACK_OVERFLOW: return "STACK_OVERFLOW";
    case CODE_FATAL_APP_EXIT: return "FATAL_APP_EXIT";
    case CODE_CPP_EXCEPTION: return "C++ \xD2\xEC\xB3\xA3";  // "C++ 异常" in code page 936
    default: return nullptr;
  }
}

void Install() {
  State& s = S();
  // A second run would save OnFatalSignal as its own previous handler, and a fault would then
  // never reach the original one.
  if (s.installed) return;
  s.installed = true;
  // readlink adds no terminator, hence the byte kept back and the explicit zero; a failure gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", s.exePath, sizeof(s.exePath) - 1);
  s.exePath[n > 0 ? n : 0] = 0;
  const char* slash = std::strrchr(s.exePath, '/');
  s.exeName = slash ? slash + 1 : s.exePath;
  ReadMachine(s);
  ReadLocalOffset(s);
  // Resolved now because getenv and std::string are not usable in a signal handler.
  Copy(s.defaultFolder, sizeof(s.defaultFolder), DefaultReportFolder().c_str());

  // The unwinder lives in the run time's support library; looking it up now
  // loads it, so the handler finds it ready.
  void* gcc = dlopen("libgcc_s.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!gcc) gcc = dlopen("libgcc_s.so.1", RTLD_NOW);
  void* from = gcc ? gcc : RTLD_DEFAULT;
  s.unwindBacktrace = reinterpret_cast<State::BacktraceFn>(dlsym(from, "_Unwind_Backtrace"));
  s.unwindGetIp = reinterpret_cast<State::GetIpFn>(dlsym(from, "_Unwind_GetIP"));
  s.unwindGetCfa = reinterpret_cast<State::GetCfaFn>(dlsym(from, "_Unwind_GetCFA"));

  // A stack of its own for the handler, so a stack overflow is reported.
  const size_t altSize = 64 * 1024;
  s.altStack.ss_sp = std::malloc(altSize);
  if (s.altStack.ss_sp) {
    s.altStack.ss_size = altSize;
    s.altStack.ss_flags = 0;
    // An alternate stack belongs to the calling thread; other threads run the handler on their own
    // stacks unless they register one.
    sigaltstack(&s.altStack, nullptr);
  }
  struct sigaction sa {};
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // Other fatal signals are not blocked during the handler, so a different fault while reporting
  // enters it again and is turned away by the written flag.
  sigemptyset(&sa.sa_mask);
  // Each old action is saved in the same call that replaces it, at the index SignalIndex later
  // looks up.
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &sa, &s.previous[i]);
  s.previousTerminate = std::set_terminate(OnTerminate);
}

void Uninstall() {
  State& s = S();
  if (!s.installed) return;
  s.installed = false;
  // Restores what Install displaced, also over handlers that others have set since.
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &s.previous[i], nullptr);
  std::set_terminate(s.previousTerminate);
}

void SetReportFolder(const std::string& folder) {
  State& s = S();
  // Refreshes the offset while it is still allowed to use the time zone functions.
  ReadLocalOffset(s);
  if (folder.empty()) {
    s.folder[0] = 0;
    return;
  }
  std::string f = folder;
  if (f.back() != '/') f += '/';
  if (f.size() >= kFolderSize) {
    // Cuts to 254 characters and adds "/", which makes 255 and leaves one byte for the terminator.
    f.resize(kFolderSize - 2);
    f += '/';
  }
  Copy(s.folder, sizeof(s.folder), f.c_str());
  // Creates the last level only; the folders above it must exist.
  mkdir(s.folder, 0700);
}

std::string ReportFolder() {
  const State& s = S();
  return s.folder[0] ? s.folder : s.defaultFolder;
}

std::string DefaultReportFolder() {
  std::string base;
  // A relative value is ignored, as the XDG rules demand absolute paths, and the search goes on
  // with HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    base = "/tmp";
  }
  return base + "/Ostrel/Exceptions/";
}

// The flag is set before the report is written, so true means that a handler has taken the task
// on.
bool ReportWritten() { return S().written.load(); }

// Makes WriteUnwoundStack decline, so the fallback can be exercised where an unwinder exists.
void ForceFramePointerWalk(bool on) { S().forceFrameWalk = on; }

std::string ReportFileName(const std::string& program, int year, int month, int day, int hour, int minute,
                           int second, int millisecond) {
  Text t;
  // Program "app" with 2024, 5, 6, 7, 8, 9, 10 gives "app 2024-05-06 07-08-09.010.xml".
  AddFileName(t, program.c_str(), Civil{year, month, day, hour, minute, second, millisecond});
  return t.data;
}

}  // namespace quill::crash
