// power_cut_fs: a pass-through FUSE file system for the tests that can "cut the power".
//
//     power_cut_fs BACKING MOUNTPOINT [fuse options]
//
// Every call goes through to the folder BACKING at once, so the programs above it see an
// ordinary disk. Besides, for each file it remembers what its pages held at its last fsync
// (FlushFileBuffers under Wine) before any later write or truncation changed them. Writing
// "cut SEED drop" or "cut SEED some" to the file ".power-cut" at the mount's root (it is not
// listed) cuts the power: with "drop" every write since a file's last fsync is undone, with
// "some" each such page (and each file's size change) survives or not by a coin thrown from
// SEED, in no order. The write returns once BACKING holds what the disk would after the
// restart; from then on every change is refused (EIO) until the file system is mounted anew.
// Reading ".power-cut" gives "on" (or "cut") and then the files that have writes since their
// last fsync, one path a line.
//
// What it models: file data and sizes, page by page (4096 bytes), as an unflushed write
// back cache that loses any subset. A page written twice since its fsync comes back either as
// it was at the fsync or as last written, never in between.
// What it does not: directory entries, renames, creations, deletions, attributes and times are
// taken as written through at once (a journaled metadata update), so a rename or a delete
// never comes back after the cut; nor the drive's own reordering of flushed writes.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#define PAGE 4096
#define CONTROL "/.power-cut"
#define CONTROL_FH UINT64_MAX

// One file's writes since its last fsync.
struct tracked {
    ino_t ino;
    char* path;        // as first written since its fsync, for the listing
    int fd;            // our own writable handle, for the cut
    off_t durableSize; // its size at the last fsync
    size_t pages;      // length of the two arrays below
    unsigned char* dirty;
    char** shadow; // page as at the last fsync; null past durableSize
};

static char g_backing[PATH_MAX];
static struct tracked* g_files;
static size_t g_fileCount;
static int g_frozen;

static void FullPath(char* out, const char* path) {
    snprintf(out, PATH_MAX, "%s%s", g_backing, path);
}

static void Forget(struct tracked* file) {
    for (size_t p = 0; p < file->pages; ++p) {
        free(file->shadow[p]);
    }
    free(file->shadow);
    free(file->dirty);
    free(file->path);
    close(file->fd);
}

static void ForgetIndex(size_t i) {
    Forget(&g_files[i]);
    g_files[i] = g_files[--g_fileCount];
}

static struct tracked* Find(ino_t ino) {
    for (size_t i = 0; i < g_fileCount; ++i) {
        if (g_files[i].ino == ino) {
            return &g_files[i];
        }
    }
    return NULL;
}

// The record of the file behind `fd` (a writable handle of ours or the caller's), made at
// its first change since its last fsync.
static struct tracked* Track(int fd, const char* path) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return NULL;
    }
    struct tracked* file = Find(st.st_ino);
    if (file != NULL) {
        return file;
    }
    struct tracked* grown = realloc(g_files, (g_fileCount + 1) * sizeof *g_files);
    if (grown == NULL) {
        return NULL;
    }
    g_files = grown;
    // Opened anew for reading and writing: the caller's handle may be write-only, and the
    // durable pages are read before they change.
    char self[64];
    snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    const int own = open(self, O_RDWR);
    if (own < 0) {
        return NULL;
    }
    file = &g_files[g_fileCount++];
    memset(file, 0, sizeof *file);
    file->ino = st.st_ino;
    file->path = strdup(path != NULL ? path : "?");
    file->fd = own;
    file->durableSize = st.st_size;
    return file;
}

// Keeps the durable content of pages [first, last] before they change.
static int Shadow(struct tracked* file, off_t first, off_t last) {
    if ((size_t)last + 1 > file->pages) {
        const size_t pages = (size_t)last + 1 + file->pages;
        unsigned char* dirty = realloc(file->dirty, pages);
        if (dirty == NULL) {
            return -ENOMEM;
        }
        file->dirty = dirty;
        char** shadow = realloc(file->shadow, pages * sizeof *shadow);
        if (shadow == NULL) {
            return -ENOMEM;
        }
        file->shadow = shadow;
        memset(file->dirty + file->pages, 0, pages - file->pages);
        memset(file->shadow + file->pages, 0, (pages - file->pages) * sizeof *shadow);
        file->pages = pages;
    }
    for (off_t p = first; p <= last; ++p) {
        if (file->dirty[p]) {
            continue;
        }
        file->dirty[p] = 1;
        const off_t start = p * PAGE;
        if (start < file->durableSize) {
            char* page = calloc(1, PAGE);
            if (page == NULL) {
                return -ENOMEM;
            }
            const off_t have = file->durableSize - start < PAGE ? file->durableSize - start : PAGE;
            if (pread(file->fd, page, (size_t)have, start) < 0) {
                free(page);
                return -errno;
            }
            file->shadow[p] = page;
        }
    }
    return 0;
}

static int BeforeWrite(int fd, const char* path, off_t offset, size_t size) {
    if (size == 0) {
        return 0;
    }
    struct tracked* file = Track(fd, path);
    if (file == NULL) {
        return -EIO;
    }
    return Shadow(file, offset / PAGE, (offset + (off_t)size - 1) / PAGE);
}

static int BeforeTruncate(int fd, const char* path, off_t size) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -errno;
    }
    struct tracked* file = Track(fd, path);
    if (file == NULL) {
        return -EIO;
    }
    const off_t from = size < st.st_size ? size : st.st_size;
    const off_t to = size < st.st_size ? st.st_size : size;
    if (to == from) {
        return 0;
    }
    return Shadow(file, from / PAGE, (to - 1) / PAGE);
}

static uint64_t g_random;

static int Coin(void) {
    g_random ^= g_random << 13;
    g_random ^= g_random >> 7;
    g_random ^= g_random << 17;
    return (int)(g_random >> 63);
}

// Undoes what the disk would not hold after the restart.
static void CutFile(struct tracked* file, int some, size_t* dropped, size_t* kept) {
    struct stat st;
    if (fstat(file->fd, &st) != 0 || st.st_nlink == 0) {
        return; // deleted: nothing of it comes back
    }
    const off_t now = st.st_size;
    off_t size = some && Coin() ? now : file->durableSize;
    unsigned char* keep = calloc(file->pages + 1, 1);
    if (keep == NULL) {
        return;
    }
    for (size_t p = 0; p < file->pages; ++p) {
        if (file->dirty[p] && some && Coin()) {
            keep[p] = 1;
            const off_t start = (off_t)p * PAGE;
            if (start < now) {
                const off_t end = now - start < PAGE ? now : start + PAGE;
                size = end > size ? end : size;
            }
        }
    }
    char page[PAGE];
    for (size_t p = 0; p < file->pages; ++p) {
        if (!file->dirty[p]) {
            continue;
        }
        if (keep[p]) {
            ++*kept;
            continue;
        }
        ++*dropped;
        const off_t start = (off_t)p * PAGE;
        if (start >= size) {
            continue;
        }
        if (file->shadow[p] != NULL) {
            memcpy(page, file->shadow[p], PAGE);
        } else {
            memset(page, 0, PAGE);
        }
        const size_t length = size - start < PAGE ? (size_t)(size - start) : PAGE;
        if (pwrite(file->fd, page, length, start) != (ssize_t)length) {
            fprintf(stderr, "power_cut_fs: could not restore a page: %s\n", strerror(errno));
        }
    }
    if (ftruncate(file->fd, size) != 0) {
        fprintf(stderr, "power_cut_fs: could not restore a size: %s\n", strerror(errno));
    }
    free(keep);
}

static int Cut(const char* command, size_t length) {
    char text[128];
    if (length >= sizeof text) {
        return -EINVAL;
    }
    memcpy(text, command, length);
    text[length] = '\0';
    unsigned long long seed = 0;
    char mode[16] = "";
    if (sscanf(text, "cut %llu %15s", &seed, mode) != 2 ||
        (strcmp(mode, "drop") != 0 && strcmp(mode, "some") != 0)) {
        return -EINVAL;
    }
    g_frozen = 1;
    g_random = seed * 2654435761u + 0x9E3779B97F4A7C15ull; // never zero
    size_t dropped = 0;
    size_t kept = 0;
    while (g_fileCount > 0) {
        CutFile(&g_files[g_fileCount - 1], strcmp(mode, "some") == 0, &dropped, &kept);
        ForgetIndex(g_fileCount - 1);
    }
    fprintf(stderr, "power_cut_fs: cut (seed %llu, %s): %zu pages lost, %zu kept\n", seed, mode,
            dropped, kept);
    return (int)length;
}

#define REFUSE_WHEN_CUT()                                                                          \
    do {                                                                                           \
        if (g_frozen) {                                                                            \
            return -EIO;                                                                           \
        }                                                                                          \
    } while (0)

static void* OnInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->hard_remove = 1;
    // Nothing cached in the kernel: what the file system answers is what the disk holds.
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int OnGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    if (strcmp(path, CONTROL) == 0) {
        memset(st, 0, sizeof *st);
        st->st_mode = S_IFREG | 0666;
        st->st_nlink = 1;
        return 0;
    }
    if (fi != NULL && fi->fh != CONTROL_FH) {
        return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
    }
    char full[PATH_MAX];
    FullPath(full, path);
    return lstat(full, st) == 0 ? 0 : -errno;
}

static int OnReaddir(const char* path, void* buf, fuse_fill_dir_t filler, off_t offset,
                     struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    char full[PATH_MAX];
    FullPath(full, path);
    DIR* dir = opendir(full);
    if (dir == NULL) {
        return -errno;
    }
    for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
        if (filler(buf, entry->d_name, NULL, 0, 0) != 0) {
            break;
        }
    }
    closedir(dir);
    return 0;
}

static int OnMkdir(const char* path, mode_t mode) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    return mkdir(full, mode) == 0 ? 0 : -errno;
}

static int OnUnlink(const char* path) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    return unlink(full) == 0 ? 0 : -errno;
}

static int OnRmdir(const char* path) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    return rmdir(full) == 0 ? 0 : -errno;
}

static int OnRename(const char* from, const char* to, unsigned int flags) {
    REFUSE_WHEN_CUT();
    char fullFrom[PATH_MAX];
    char fullTo[PATH_MAX];
    FullPath(fullFrom, from);
    FullPath(fullTo, to);
    const long done = flags == 0
                          ? rename(fullFrom, fullTo)
                          : syscall(SYS_renameat2, AT_FDCWD, fullFrom, AT_FDCWD, fullTo, flags);
    return done == 0 ? 0 : -errno;
}

static int OnTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    if (strcmp(path, CONTROL) == 0) {
        return 0;
    }
    REFUSE_WHEN_CUT();
    int fd = fi != NULL ? (int)fi->fh : -1;
    int own = -1;
    if (fd < 0) {
        char full[PATH_MAX];
        FullPath(full, path);
        own = fd = open(full, O_WRONLY);
        if (fd < 0) {
            return -errno;
        }
    }
    int result = BeforeTruncate(fd, path, size);
    if (result == 0 && ftruncate(fd, size) != 0) {
        result = -errno;
    }
    if (own >= 0) {
        close(own);
    }
    return result;
}

static int OpenFile(const char* path, mode_t mode, struct fuse_file_info* fi, int create) {
    if (strcmp(path, CONTROL) == 0) {
        fi->fh = CONTROL_FH;
        fi->direct_io = 1;
        return 0;
    }
    const int writes = (fi->flags & O_ACCMODE) != O_RDONLY;
    if (g_frozen && (writes || create)) {
        return -EIO;
    }
    char full[PATH_MAX];
    FullPath(full, path);
    // A truncation on opening is a change like any other: kept aside first.
    const int flags = fi->flags & ~(O_TRUNC | O_APPEND);
    const int fd = create ? open(full, flags | O_CREAT, mode) : open(full, flags);
    if (fd < 0) {
        return -errno;
    }
    if ((fi->flags & O_TRUNC) && writes) {
        int result = BeforeTruncate(fd, path, 0);
        if (result == 0 && ftruncate(fd, 0) != 0) {
            result = -errno;
        }
        if (result != 0) {
            close(fd);
            return result;
        }
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int OnOpen(const char* path, struct fuse_file_info* fi) {
    return OpenFile(path, 0, fi, 0);
}

static int OnCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    return OpenFile(path, mode, fi, 1);
}

static int OnRead(const char* path, char* buf, size_t size, off_t offset,
                  struct fuse_file_info* fi) {
    if (fi->fh == CONTROL_FH) {
        // "on" or "cut", then the files with writes since their fsync, one a line.
        size_t length = 5;
        for (size_t i = 0; i < g_fileCount; ++i) {
            length += strlen(g_files[i].path) + 1;
        }
        char* state = malloc(length);
        if (state == NULL) {
            return -ENOMEM;
        }
        size_t at = (size_t)sprintf(state, "%s\n", g_frozen ? "cut" : "on");
        for (size_t i = 0; i < g_fileCount; ++i) {
            at += (size_t)sprintf(state + at, "%s\n", g_files[i].path);
        }
        size_t n = 0;
        if ((size_t)offset < at) {
            n = at - (size_t)offset < size ? at - (size_t)offset : size;
            memcpy(buf, state + offset, n);
        }
        free(state);
        return (int)n;
    }
    (void)path;
    const ssize_t got = pread((int)fi->fh, buf, size, offset);
    return got >= 0 ? (int)got : -errno;
}

static int OnWrite(const char* path, const char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    if (fi->fh == CONTROL_FH) {
        return Cut(buf, size);
    }
    REFUSE_WHEN_CUT();
    const int result = BeforeWrite((int)fi->fh, path, offset, size);
    if (result != 0) {
        return result;
    }
    const ssize_t put = pwrite((int)fi->fh, buf, size, offset);
    return put >= 0 ? (int)put : -errno;
}

// What fsync made durable is no longer ours to undo.
static int OnFsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    (void)datasync;
    if (fi->fh == CONTROL_FH) {
        return 0;
    }
    REFUSE_WHEN_CUT();
    struct stat st;
    if (fstat((int)fi->fh, &st) != 0) {
        return -errno;
    }
    for (size_t i = 0; i < g_fileCount; ++i) {
        if (g_files[i].ino == st.st_ino) {
            ForgetIndex(i);
            break;
        }
    }
    return 0;
}

static int OnFlush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    return 0; // a close, not a flush to the disk
}

static int OnRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    if (fi->fh != CONTROL_FH) {
        close((int)fi->fh);
    }
    return 0;
}

static int OnStatfs(const char* path, struct statvfs* st) {
    (void)path;
    return statvfs(g_backing, st) == 0 ? 0 : -errno;
}

static int OnUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    REFUSE_WHEN_CUT();
    if (fi != NULL && fi->fh != CONTROL_FH) {
        return futimens((int)fi->fh, tv) == 0 ? 0 : -errno;
    }
    char full[PATH_MAX];
    FullPath(full, path);
    return utimensat(AT_FDCWD, full, tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int OnChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    REFUSE_WHEN_CUT();
    if (fi != NULL && fi->fh != CONTROL_FH) {
        return fchmod((int)fi->fh, mode) == 0 ? 0 : -errno;
    }
    char full[PATH_MAX];
    FullPath(full, path);
    return chmod(full, mode) == 0 ? 0 : -errno;
}

static int OnChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    REFUSE_WHEN_CUT();
    (void)fi;
    char full[PATH_MAX];
    FullPath(full, path);
    return lchown(full, uid, gid) == 0 ? 0 : -errno;
}

static int OnReadlink(const char* path, char* buf, size_t size) {
    char full[PATH_MAX];
    FullPath(full, path);
    const ssize_t got = readlink(full, buf, size - 1);
    if (got < 0) {
        return -errno;
    }
    buf[got] = '\0';
    return 0;
}

static int OnSetxattr(const char* path, const char* name, const char* value, size_t size,
                      int flags) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    return lsetxattr(full, name, value, size, flags) == 0 ? 0 : -errno;
}

static int OnGetxattr(const char* path, const char* name, char* value, size_t size) {
    char full[PATH_MAX];
    FullPath(full, path);
    const ssize_t got = lgetxattr(full, name, value, size);
    return got >= 0 ? (int)got : -errno;
}

static int OnListxattr(const char* path, char* list, size_t size) {
    char full[PATH_MAX];
    FullPath(full, path);
    const ssize_t got = llistxattr(full, list, size);
    return got >= 0 ? (int)got : -errno;
}

static int OnRemovexattr(const char* path, const char* name) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    return lremovexattr(full, name) == 0 ? 0 : -errno;
}

static const struct fuse_operations kOperations = {
    .init = OnInit,
    .getattr = OnGetattr,
    .readlink = OnReadlink,
    .mkdir = OnMkdir,
    .unlink = OnUnlink,
    .rmdir = OnRmdir,
    .rename = OnRename,
    .chmod = OnChmod,
    .chown = OnChown,
    .truncate = OnTruncate,
    .open = OnOpen,
    .read = OnRead,
    .write = OnWrite,
    .statfs = OnStatfs,
    .flush = OnFlush,
    .release = OnRelease,
    .fsync = OnFsync,
    .setxattr = OnSetxattr,
    .getxattr = OnGetxattr,
    .listxattr = OnListxattr,
    .removexattr = OnRemovexattr,
    .readdir = OnReaddir,
    .create = OnCreate,
    .utimens = OnUtimens,
};

int main(int argc, char* argv[]) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    if (realpath(argv[1], g_backing) == NULL) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], strerror(errno));
        return 2;
    }
    // fuse_main sees the mount point and the options only; one thread keeps the state simple.
    char* args[64];
    int count = 0;
    args[count++] = argv[0];
    args[count++] = "-s";
    for (int i = 2; i < argc && count < 63; ++i) {
        args[count++] = argv[i];
    }
    args[count] = NULL;
    return fuse_main(count, args, &kOperations, NULL);
}
