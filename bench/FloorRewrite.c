/* The floor that bench/run.sh measures droptune against: the least a program
 * can do that keeps droptune's promises for a typical node, with the fewest
 * system calls, linked static as droptune is. Built by the script, never
 * installed.
 *
 * It does what droptune promises and nothing more: the directory opened once
 * and every name taken relative to it; one O_RDWR open of DOOR.SYS, without
 * following a link, serving as the write check, the lock, the read and the
 * source of the access list and attributes; both kinds of lock (flock and an
 * open-file-description lock); one fstat; the rule file read and applied
 * (line number, match text or "*", replacement, texts upper-cased) to the
 * lines as droptune loads a typical node (23 empty, 24 "0", 26 to 52
 * upper-cased); an
 * unnamed new file with the original's mode; one probe that finds no access
 * list or attribute to copy; one write; fsync; every signal blocked with one
 * sigprocmask from the naming to the rename; the name checked to stand for
 * the locked file just before the rename; the directory flushed. Nothing is
 * closed or unblocked before the exit, which does both. No banner, no screen,
 * no realignment of a drop file: the typical node needs none. bench/run.sh
 * checks that it writes what droptune writes.
 *
 * Usage: floor-rewrite [DROPFILE [RULEFILE]], default DOOR.SYS DOORSYS.CFG. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

enum { kSlots = 53, kMaxBytes = 1 << 20 };

static char drop[kMaxBytes];
static char rules[kMaxBytes];
static char out[kMaxBytes];
static const char *slot[kSlots];
static size_t slotLength[kSlots];

static void fail(const char *what) {
  perror(what);
  _exit(1);
}

/* The next line of [*at, end): its start and length; CR LF, CR or LF end it. */
static int nextLine(const char **at, const char *end, const char **line, size_t *length) {
  if (*at >= end) return 0;
  const char *p = *at;
  while (p < end && *p != '\r' && *p != '\n') ++p;
  *line = *at;
  *length = (size_t)(p - *at);
  if (p < end) p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
  *at = p;
  return 1;
}

static void upper(char *text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = (char)(text[i] - 0x20);
  }
}

static ssize_t readAll(int fd, char *buffer) {
  ssize_t size = 0, got;
  while ((got = read(fd, buffer + size, (size_t)(kMaxBytes - size))) > 0) size += got;
  return got < 0 ? -1 : size;
}

int main(int argc, char **argv) {
  const char *dropName = argc > 1 ? argv[1] : "DOOR.SYS";
  const char *ruleName = argc > 2 ? argv[2] : "DOORSYS.CFG";
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail("open directory");
  const int fd = openat(dir, dropName, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) fail("open drop file");
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) fail("flock");
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fcntl(fd, F_OFD_SETLK, &whole) != 0) fail("lock");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fail("fstat");
  const ssize_t dropSize = readAll(fd, drop);
  if (dropSize < 0) fail("read drop file");

  const char *at = drop, *end = drop + dropSize;
  for (int k = 1; k < kSlots && nextLine(&at, end, &slot[k], &slotLength[k]); ++k) {
  }
  /* As droptune leaves a node whose line 25 holds the date: line 23 empty,
   * 24 "0", 26 to 52 upper-cased. */
  slot[23] = "";
  slotLength[23] = 0;
  slot[24] = "0";
  slotLength[24] = 1;
  for (int k = 26; k < kSlots; ++k) upper((char *)slot[k], slotLength[k]);

  const int ruleFd = openat(dir, ruleName, O_RDONLY | O_CLOEXEC);
  if (ruleFd < 0) fail("open rule file");
  const ssize_t ruleSize = readAll(ruleFd, rules);
  if (ruleSize < 0) fail("read rule file");
  at = rules;
  end = rules + ruleSize;
  const char *number, *match, *replacement;
  size_t numberLength, matchLength, replacementLength;
  while (nextLine(&at, end, &number, &numberLength) && nextLine(&at, end, &match, &matchLength) &&
         nextLine(&at, end, &replacement, &replacementLength)) {
    if (numberLength == 0) continue;
    const int k = atoi(number);
    if (k < 1 || k >= kSlots) continue;
    upper((char *)match, matchLength);
    upper((char *)replacement, replacementLength);
    const int wildcard = matchLength == 1 && match[0] == '*';
    if (wildcard || (slotLength[k] == matchLength && memcmp(slot[k], match, matchLength) == 0)) {
      slot[k] = replacement;
      slotLength[k] = replacementLength;
    }
  }

  size_t size = 0;
  for (int k = 1; k < kSlots; ++k) {
    memcpy(out + size, slot[k], slotLength[k]);
    size += slotLength[k];
    out[size++] = '\r';
    out[size++] = '\n';
  }

  const int temp = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (temp < 0) fail("open unnamed file");
  if (fchmod(temp, st.st_mode & 07777) != 0) fail("fchmod");
  if (flistxattr(fd, NULL, 0) != 0) fail("an access list or attribute to copy");
  if (write(temp, out, size) != (ssize_t)size) fail("write");
  if (fsync(temp) != 0) fail("fsync");

  /* A name no other run takes, from the kernel's random bytes for this
   * process: no call needed. */
  const unsigned char *random = (const unsigned char *)getauxval(AT_RANDOM);
  char name[40], self[32];
  snprintf(name, sizeof name, ".floor-%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
           random[3], random[4], random[5]);
  snprintf(self, sizeof self, "/proc/self/fd/%d", temp);
  sigset_t all;
  sigfillset(&all);
  if (sigprocmask(SIG_BLOCK, &all, NULL) != 0) fail("sigprocmask");
  if (linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) != 0) fail("linkat");
  struct stat named;
  if (fstatat(dir, dropName, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
      named.st_ino != st.st_ino) {
    unlinkat(dir, name, 0);
    fail("the drop file's name moved");
  }
  if (renameat(dir, name, dir, dropName) != 0) {
    unlinkat(dir, name, 0);
    fail("rename");
  }
  if (fsync(dir) != 0) fail("fsync directory");
  _exit(0);
}
