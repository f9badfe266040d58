/* The least a durable safe rewrite of a small file can cost: the floor that
 * bench/run.sh measures droptune against. It reads the file named on the
 * command line (DOOR.SYS by default) whole, writes the bytes to a new file
 * beside it, makes them durable, renames the new file over the old one and
 * makes the rename durable. No parsing, no screen, no checks beyond the
 * return codes; built by the script, never installed. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void fail(const char *what) {
  perror(what);
  exit(1);
}

int main(int argc, char **argv) {
  const char *path = argc > 1 ? argv[1] : "DOOR.SYS";
  static char content[1 << 22];
  int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("open");
  ssize_t size = 0, got;
  while ((got = read(in, content + size, sizeof content - (size_t)size)) > 0) size += got;
  if (got < 0) fail("read");
  close(in);

  char temporary[64];
  snprintf(temporary, sizeof temporary, ".rewrite-%ld", (long)getpid());
  int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) fail("open temporary");
  if (write(out, content, (size_t)size) != size) fail("write");
  if (fsync(out) != 0) fail("fsync");
  if (close(out) != 0) fail("close");
  if (rename(temporary, path) != 0) fail("rename");

  int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) fail("open directory");
  if (fsync(directory) != 0) fail("fsync directory");
  close(directory);
  return 0;
}
