/* Fills an NTFS image made by mkntfs without mounting it, through libntfs-3g: its
 * command-line tools cannot make folders or delete anything without a mount.
 *
 *   ntfs_sample_fill IMAGE < operations
 *
 * One operation a line, paths absolute inside the volume:
 *   mkdir /path            a folder
 *   file /path SOURCE      a file with the contents of SOURCE (a host file)
 *   delete /path           unlink a file or an empty folder
 *   extend /path SIZE      a file's data grown to SIZE bytes without writing them (the
 *                          volume keeps the new part as a hole, unwritten)
 *   stream /path:NAME SOURCE   a named data stream of a file or folder, with the contents
 *                          of SOURCE
 *   compressed /path SOURCE    a file as `file` makes it, its data compressed (LZNT1)
 *   link /path TARGET      a second name (a hard link) of the file at TARGET
 */
#include <ntfs-3g/types.h>
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>

#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

static ntfs_volume *vol;

static int fail(const char *what, const char *path) {
  fprintf(stderr, "ntfs_sample_fill: %s failed: %s (%s)\n", what, path, strerror(errno));
  return 1;
}

/* Splits "/a/b/c" into the parent folder's inode and the last name in UTF-16. */
static ntfs_inode *parent_of(const char *path, ntfschar **name, int *len) {
  char parent[4096];
  const char *slash = strrchr(path, '/');
  if (slash == NULL || (size_t)(slash - path) >= sizeof parent) return NULL;
  memcpy(parent, path, (size_t)(slash - path));
  parent[slash - path] = 0;
  *name = NULL;
  *len = ntfs_mbstoucs(slash + 1, name);
  if (*len <= 0) return NULL;
  return ntfs_pathname_to_inode(vol, NULL, parent[0] ? parent : "/");
}

/* Writes SOURCE's contents into the opened data attribute `na` (null: not opened), and
 * closes it. */
static int fill(ntfs_attr *na, const char *source, const char *path) {
  FILE *in = fopen(source, "rb");
  int rc = in == NULL || na == NULL ? fail("open data", path) : 0;
  static char buf[1 << 20];
  s64 pos = 0;
  size_t n;
  while (rc == 0 && (n = fread(buf, 1, sizeof buf, in)) > 0) {
    if (ntfs_attr_pwrite(na, pos, (s64)n, buf) != (s64)n) rc = fail("write", path);
    pos += (s64)n;
  }
  if (na != NULL) ntfs_attr_close(na);
  if (in != NULL) fclose(in);
  return rc;
}

static int make(const char *path, mode_t type, const char *source) {
  ntfschar *name;
  int len;
  ntfs_inode *dir = parent_of(path, &name, &len);
  if (dir == NULL) return fail("parent", path);
  ntfs_inode *ni = ntfs_create(dir, const_cpu_to_le32(0), name, (u8)len, type);
  free(name);
  if (ni == NULL) {
    ntfs_inode_close(dir);
    return fail("create", path);
  }
  int rc = source != NULL ? fill(ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0), source, path) : 0;
  /* The parent goes first: closing the new inode writes its name into the parent's index,
   * which fails (EIO, the inode kept) while the parent is still open here. */
  if (ntfs_inode_close(dir) != 0 && rc == 0) rc = fail("close", path);
  if (ntfs_inode_close(ni) != 0 && rc == 0) rc = fail("close", path);
  return rc;
}

/* libntfs-3g compresses a new file's data when its folder is marked compressed and the
 * volume allows it: the mark is set for the creation only, not written to the folder. */
static int make_compressed(const char *path, const char *source) {
  char parent[4096];
  const char *slash = strrchr(path, '/');
  if (slash == NULL || (size_t)(slash - path) >= sizeof parent) return fail("parent", path);
  memcpy(parent, path, (size_t)(slash - path));
  parent[slash - path] = 0;
  ntfs_inode *dir = ntfs_pathname_to_inode(vol, NULL, parent[0] ? parent : "/");
  if (dir == NULL) return fail("parent", path);
  NVolSetCompression(vol);
  const le32 was = dir->flags;
  dir->flags |= FILE_ATTR_COMPRESSED;
  ntfs_inode_close(dir);  /* kept in the volume's cache with the mark for make() */
  int rc = make(path, S_IFREG, source);
  dir = ntfs_pathname_to_inode(vol, NULL, parent[0] ? parent : "/");
  if (dir != NULL) {
    dir->flags = was;
    ntfs_inode_close(dir);
  }
  NVolClearCompression(vol);
  return rc;
}

static int link_to(const char *path, const char *target) {
  ntfschar *name;
  int len;
  ntfs_inode *ni = ntfs_pathname_to_inode(vol, NULL, target);
  ntfs_inode *dir = parent_of(path, &name, &len);
  if (ni == NULL || dir == NULL) return fail("find", path);
  int rc = ntfs_link(ni, dir, name, (u8)len) != 0 ? fail("link", path) : 0;
  free(name);
  if (ntfs_inode_close(dir) != 0 && rc == 0) rc = fail("close", path);
  if (ntfs_inode_close(ni) != 0 && rc == 0) rc = fail("close", path);
  return rc;
}

static int delete(const char *path) {
  ntfschar *name;
  int len;
  ntfs_inode *dir = parent_of(path, &name, &len);
  ntfs_inode *ni = ntfs_pathname_to_inode(vol, NULL, path);
  if (dir == NULL || ni == NULL) return fail("find", path);
  /* ntfs_delete closes both inodes. */
  int rc = ntfs_delete(vol, path, ni, dir, name, (u8)len) ? fail("delete", path) : 0;
  free(name);
  return rc;
}

static int extend(const char *path, const char *size) {
  ntfs_inode *ni = ntfs_pathname_to_inode(vol, NULL, path);
  if (ni == NULL) return fail("find", path);
  ntfs_attr *na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
  int rc = na == NULL || ntfs_attr_truncate(na, strtoll(size, NULL, 10)) != 0 ? fail("extend", path) : 0;
  if (na != NULL) ntfs_attr_close(na);
  if (ntfs_inode_close(ni) != 0 && rc == 0) rc = fail("close", path);
  return rc;
}

static int stream(char *path, const char *source) {
  char *colon = strrchr(path, ':');
  if (colon == NULL || strchr(colon, '/') != NULL) return fail("stream name", path);
  *colon = 0;
  ntfschar *name = NULL;
  int len = ntfs_mbstoucs(colon + 1, &name);
  ntfs_inode *ni = ntfs_pathname_to_inode(vol, NULL, path);
  if (len <= 0 || ni == NULL) {
    free(name);
    return fail("find", path);
  }
  int rc = ntfs_attr_add(ni, AT_DATA, name, (u8)len, NULL, 0) != 0 ? fail("add stream", path)
                                                                    : fill(ntfs_attr_open(ni, AT_DATA, name, (u32)len), source, path);
  free(name);
  if (ntfs_inode_close(ni) != 0 && rc == 0) rc = fail("close", path);
  return rc;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: ntfs_sample_fill IMAGE < operations\n");
    return 2;
  }
  ntfs_set_char_encoding(setlocale(LC_ALL, "C.UTF-8"));
  vol = ntfs_mount(argv[1], NTFS_MNT_NONE);
  if (vol == NULL) return fail("mount", argv[1]);
  char line[8192];
  int rc = 0;
  while (rc == 0 && fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\n")] = 0;
    /* Fields are separated by tabs: names may hold blanks. */
    char *op = line, *path = strchr(line, '\t'), *source = NULL;
    if (path == NULL) continue;
    *path++ = 0;
    if ((source = strchr(path, '\t')) != NULL) *source++ = 0;
    if (strcmp(op, "mkdir") == 0) rc = make(path, S_IFDIR, NULL);
    else if (strcmp(op, "file") == 0 && source != NULL) rc = make(path, S_IFREG, source);
    else if (strcmp(op, "delete") == 0) rc = delete(path);
    else if (strcmp(op, "extend") == 0 && source != NULL) rc = extend(path, source);
    else if (strcmp(op, "stream") == 0 && source != NULL) rc = stream(path, source);
    else if (strcmp(op, "compressed") == 0 && source != NULL) rc = make_compressed(path, source);
    else if (strcmp(op, "link") == 0 && source != NULL) rc = link_to(path, source);
    else rc = fail("operation", op);
  }
  if (ntfs_umount(vol, FALSE) != 0) rc = fail("unmount", argv[1]);
  return rc;
}
