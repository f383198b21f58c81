// power_cut_fs: a pass-through FUSE file system for the tests that can "cut the power".
//
//     power_cut_fs [--names] BACKING MOUNTPOINT [fuse options]
//
// Every call goes through to the folder BACKING at once, so the programs above it see an
// ordinary disk. Besides, for each file it remembers what its pages held at its last fsync
// (FlushFileBuffers under Wine) before any later write or truncation changed them. Writing
// "cut SEED PAGES [NAMES]" to the file ".power-cut" at the mount's root (it is not listed)
// cuts the power. PAGES says what becomes of the writes since each file's last fsync: "drop"
// undoes them all, "some" keeps each page by a coin thrown from SEED, in no order, "keep" keeps
// them all (the cache was written back, only not flushed). The write returns once BACKING
// holds what the disk would after the restart; from then on every change is refused (EIO)
// until the file system is mounted anew, and a second cut does nothing. Reading ".power-cut"
// gives "on" (or "cut") and then the files that have writes since their last fsync, one path
// a line, then "names N" with the count of name changes not yet durable.
//
// Two models, chosen at the mount:
// - data only (the default): file data and sizes, page by page (4096 bytes), as an unflushed
//   write-back cache that loses any subset; "some" also keeps or loses each file's size change
//   by a coin. Names (creations, renames, deletions, folders) are taken as written through at
//   once, so a rename or a delete never comes back after the cut.
// - names (--names), a journaling file system's metadata as well: creations, mkdir, renames,
//   unlink, rmdir and size changes go to a log and become durable in its order, and an fsync
//   of any file makes every earlier entry durable (one journal commits them all). NAMES says
//   how much of the log since the last fsync a cut keeps: "none", "all", or "some", a prefix
//   of a length drawn from SEED. The rest is undone in reverse order; what an undone rename
//   overwrote or an undone unlink or rmdir removed waits in a hidden stash inside BACKING
//   until it is durably gone. Sizes come from the log, data pages still each on their own, so
//   a file can come back at its full size holding zeros.
// What neither models: attributes and times (written through at once), hard links, a page
// torn in the middle, and the drive's own reordering of flushed writes.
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
static int g_names; // the names model

static void FullPath(char* out, const char* path) {
    if (snprintf(out, PATH_MAX, "%s%s", g_backing, path) >= PATH_MAX) {
        out[0] = '\0'; // too long: names nothing, so the call fails
    }
}

// The names model's log: the changes of names and sizes since the last fsync, oldest first.
enum change_kind { kCreated, kMadeFolder, kRenamed, kRemoved, kResized };

struct change {
    enum change_kind kind;
    char* path;         // what was created or removed; a rename's source
    char* to;           // a rename's target
    char stash[64];     // a backing path below STASH: what it removed or overwrote, or ""
    unsigned int flags; // a rename's
    ino_t ino;          // a resized file's
    off_t before;       // its size before
};

#define STASH "/.power-cut-stash"

static struct change* g_log;
static size_t g_logCount;
static unsigned long g_stashSerial;

static int Hidden(const char* path) {
    const size_t length = strlen(STASH);
    return strncmp(path, STASH, length) == 0 && (path[length] == '\0' || path[length] == '/');
}

static struct change* Log(enum change_kind kind, const char* path, const char* to) {
    struct change* grown = realloc(g_log, (g_logCount + 1) * sizeof *g_log);
    if (grown == NULL) {
        fprintf(stderr, "power_cut_fs: out of memory for the log\n");
        abort(); // a change left out would pass for durable
    }
    g_log = grown;
    struct change* entry = &g_log[g_logCount++];
    memset(entry, 0, sizeof *entry);
    entry->kind = kind;
    entry->path = path != NULL ? strdup(path) : NULL;
    entry->to = to != NULL ? strdup(to) : NULL;
    return entry;
}

// Moves the file or folder at the backing path `full` into the stash, where an undo finds it;
// its path there (below the mount's root) goes to `stash`.
static int Stash(const char* full, char* stash) {
    for (;;) {
        snprintf(stash, 64, "%s/%lu", STASH, g_stashSerial++);
        char where[PATH_MAX];
        FullPath(where, stash);
        struct stat st;
        if (lstat(where, &st) == 0) {
            continue; // left by an earlier mount
        }
        return rename(full, where) == 0 ? 0 : -errno;
    }
}

static void RemoveStashed(const char* stash) {
    char where[PATH_MAX];
    FullPath(where, stash);
    if (unlink(where) != 0 && rmdir(where) != 0) {
        fprintf(stderr, "power_cut_fs: could not remove %s: %s\n", stash, strerror(errno));
    }
}

static void ForgetChanges(size_t from) {
    while (g_logCount > from) {
        struct change* entry = &g_log[--g_logCount];
        free(entry->path);
        free(entry->to);
    }
}

// Every change logged so far is durable: what they removed is gone for good.
static void MakeNamesDurable(void) {
    for (size_t i = 0; i < g_logCount; ++i) {
        if (g_log[i].stash[0] != '\0') {
            RemoveStashed(g_log[i].stash);
        }
    }
    ForgetChanges(0);
}

static struct tracked* Find(ino_t ino);

static void Undo(const struct change* entry) {
    char path[PATH_MAX];
    char to[PATH_MAX];
    char stash[PATH_MAX];
    FullPath(path, entry->path != NULL ? entry->path : "");
    FullPath(to, entry->to != NULL ? entry->to : "");
    FullPath(stash, entry->stash);
    int done = 0;
    switch (entry->kind) {
    case kCreated:
        done = unlink(path);
        break;
    case kMadeFolder:
        done = rmdir(path);
        break;
    case kRenamed:
        if (entry->flags & RENAME_EXCHANGE) {
            done = (int)syscall(SYS_renameat2, AT_FDCWD, to, AT_FDCWD, path, RENAME_EXCHANGE);
            break;
        }
        done = rename(to, path);
        if (done == 0 && entry->stash[0] != '\0') {
            done = rename(stash, to);
        }
        break;
    case kRemoved:
        done = rename(stash, path);
        break;
    case kResized: {
        const struct tracked* file = Find(entry->ino);
        done = file != NULL ? ftruncate(file->fd, entry->before) : -1;
        break;
    }
    }
    if (done != 0) {
        fprintf(stderr, "power_cut_fs: could not undo a change of %s: %s\n",
                entry->path != NULL ? entry->path : "a file", strerror(errno));
    }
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

// The names model logs a size change; one following another of the same file is one change.
static void LogResize(const struct stat* st, off_t size) {
    if (!g_names || size == st->st_size) {
        return;
    }
    if (g_logCount > 0 && g_log[g_logCount - 1].kind == kResized &&
        g_log[g_logCount - 1].ino == st->st_ino) {
        return;
    }
    struct change* entry = Log(kResized, NULL, NULL);
    entry->ino = st->st_ino;
    entry->before = st->st_size;
}

static int BeforeWrite(int fd, const char* path, off_t offset, size_t size) {
    if (size == 0) {
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return -errno;
    }
    struct tracked* file = Track(fd, path);
    if (file == NULL) {
        return -EIO;
    }
    if (offset + (off_t)size > st.st_size) {
        LogResize(&st, offset + (off_t)size);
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
    LogResize(&st, size);
    const off_t from = size < st.st_size ? size : st.st_size;
    const off_t to = size < st.st_size ? st.st_size : size;
    if (to == from) {
        return 0;
    }
    return Shadow(file, from / PAGE, (to - 1) / PAGE);
}

static uint64_t g_random;

static uint64_t Draw(void) {
    g_random ^= g_random << 13;
    g_random ^= g_random >> 7;
    g_random ^= g_random << 17;
    return g_random;
}

static int Coin(void) {
    return (int)(Draw() >> 63);
}

enum kept { kNone, kSome, kAll };

static int KeepsPage(enum kept pages) {
    return pages == kAll || (pages == kSome && Coin());
}

// Undoes what the disk would not hold after the restart. In the names model the file's size
// is what the log left it; in the data-only model a size change is kept or lost on its own.
static void CutFile(struct tracked* file, enum kept pages, size_t* dropped, size_t* kept) {
    struct stat st;
    if (fstat(file->fd, &st) != 0 || st.st_nlink == 0) {
        return; // deleted: nothing of it comes back
    }
    const off_t now = st.st_size;
    off_t size = g_names || KeepsPage(pages) ? now : file->durableSize;
    unsigned char* keep = calloc(file->pages + 1, 1);
    if (keep == NULL) {
        return;
    }
    for (size_t p = 0; p < file->pages; ++p) {
        if (file->dirty[p] && KeepsPage(pages)) {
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

// Keeps a prefix of the log and undoes the rest, newest first; returns how many it undid.
static size_t CutNames(enum kept names) {
    const size_t keep = names == kAll    ? g_logCount
                        : names == kNone ? 0
                                         : (size_t)(Draw() % (g_logCount + 1));
    for (size_t i = g_logCount; i > keep; --i) {
        Undo(&g_log[i - 1]);
    }
    const size_t undone = g_logCount - keep;
    ForgetChanges(keep);
    MakeNamesDurable();
    return undone;
}

static int ParseKept(const char* text, const char* none, const char* all, enum kept* kept) {
    if (strcmp(text, none) == 0) {
        *kept = kNone;
    } else if (strcmp(text, "some") == 0) {
        *kept = kSome;
    } else if (strcmp(text, all) == 0) {
        *kept = kAll;
    } else {
        return 0;
    }
    return 1;
}

static int Cut(const char* command, size_t length) {
    char text[128];
    if (length >= sizeof text) {
        return -EINVAL;
    }
    memcpy(text, command, length);
    text[length] = '\0';
    unsigned long long seed = 0;
    char pagesText[16] = "";
    char namesText[16] = "some";
    enum kept pages;
    enum kept names;
    if (sscanf(text, "cut %llu %15s %15s", &seed, pagesText, namesText) < 2 ||
        !ParseKept(pagesText, "drop", "keep", &pages) ||
        !ParseKept(namesText, "none", "all", &names)) {
        return -EINVAL;
    }
    if (g_frozen) {
        return (int)length; // the power is off already
    }
    g_frozen = 1;
    g_random = seed * 2654435761u + 0x9E3779B97F4A7C15ull; // never zero
    // Names first: a size the log undoes is cut with the file's handle, still open.
    const size_t undone = g_names ? CutNames(names) : 0;
    size_t dropped = 0;
    size_t kept = 0;
    while (g_fileCount > 0) {
        CutFile(&g_files[g_fileCount - 1], pages, &dropped, &kept);
        ForgetIndex(g_fileCount - 1);
    }
    fprintf(stderr,
            "power_cut_fs: cut (seed %llu, %s %s): %zu pages lost, %zu kept, %zu changes of names "
            "undone\n",
            seed, pagesText, g_names ? namesText : "-", dropped, kept, undone);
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
    if (Hidden(path)) {
        return -ENOENT;
    }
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
        if (strcmp(path, "/") == 0 && strcmp(entry->d_name, STASH + 1) == 0) {
            continue;
        }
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
    if (mkdir(full, mode) != 0) {
        return -errno;
    }
    if (g_names) {
        Log(kMadeFolder, path, NULL);
    }
    return 0;
}

static int EmptyFolder(const char* full) {
    DIR* dir = opendir(full);
    if (dir == NULL) {
        return 0;
    }
    int empty = 1;
    for (struct dirent* entry; empty && (entry = readdir(dir)) != NULL;) {
        empty = strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0;
    }
    closedir(dir);
    return empty;
}

// In the names model a removal moves the file or folder into the stash, so an undo can put
// it back; it is gone for good once the removal is durable.
static int Remove(const char* path, int folder) {
    REFUSE_WHEN_CUT();
    char full[PATH_MAX];
    FullPath(full, path);
    if (!g_names) {
        return (folder ? rmdir(full) : unlink(full)) == 0 ? 0 : -errno;
    }
    struct stat st;
    if (lstat(full, &st) != 0) {
        return -errno;
    }
    if (folder && !S_ISDIR(st.st_mode)) {
        return -ENOTDIR;
    }
    if (!folder && S_ISDIR(st.st_mode)) {
        return -EISDIR;
    }
    if (folder && !EmptyFolder(full)) {
        return -ENOTEMPTY;
    }
    char stash[64];
    const int result = Stash(full, stash);
    if (result == 0) {
        strcpy(Log(kRemoved, path, NULL)->stash, stash);
    }
    return result;
}

static int OnUnlink(const char* path) {
    return Remove(path, 0);
}

static int OnRmdir(const char* path) {
    return Remove(path, 1);
}

// Why a rename onto an existing `to` would fail, or 0.
static int ReplaceRefused(const struct stat* from, const struct stat* to, const char* fullTo) {
    if (S_ISDIR(to->st_mode) && !S_ISDIR(from->st_mode)) {
        return -EISDIR;
    }
    if (!S_ISDIR(to->st_mode) && S_ISDIR(from->st_mode)) {
        return -ENOTDIR;
    }
    return S_ISDIR(to->st_mode) && !EmptyFolder(fullTo) ? -ENOTEMPTY : 0;
}

static int OnRename(const char* from, const char* to, unsigned int flags) {
    REFUSE_WHEN_CUT();
    char fullFrom[PATH_MAX];
    char fullTo[PATH_MAX];
    FullPath(fullFrom, from);
    FullPath(fullTo, to);
    if (!g_names || (flags & RENAME_EXCHANGE)) {
        const long done = flags == 0
                              ? rename(fullFrom, fullTo)
                              : syscall(SYS_renameat2, AT_FDCWD, fullFrom, AT_FDCWD, fullTo, flags);
        if (done != 0) {
            return -errno;
        }
        if (g_names) {
            Log(kRenamed, from, to)->flags = flags;
        }
        return 0;
    }
    // What the rename replaces goes into the stash first, so an undo can put it back.
    struct stat fromStat;
    struct stat toStat;
    if (lstat(fullFrom, &fromStat) != 0) {
        return -errno;
    }
    char stash[64] = "";
    if (lstat(fullTo, &toStat) == 0) {
        if (flags & RENAME_NOREPLACE) {
            return -EEXIST;
        }
        if (fromStat.st_ino == toStat.st_ino) {
            return 0; // one file: nothing changes
        }
        int result = ReplaceRefused(&fromStat, &toStat, fullTo);
        if (result == 0) {
            result = Stash(fullTo, stash);
        }
        if (result != 0) {
            return result;
        }
    }
    if (rename(fullFrom, fullTo) != 0) {
        const int error = errno;
        if (stash[0] != '\0') {
            char where[PATH_MAX];
            FullPath(where, stash);
            rename(where, fullTo);
        }
        return -error;
    }
    strcpy(Log(kRenamed, from, to)->stash, stash);
    return 0;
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
    int fd = -1;
    if (create && g_names) {
        // A creation is logged, an open of a file that was there is not.
        fd = open(full, flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            Log(kCreated, path, NULL);
        } else if (errno == EEXIST && !(flags & O_EXCL)) {
            fd = open(full, flags & ~O_CREAT);
        }
    } else {
        fd = create ? open(full, flags | O_CREAT, mode) : open(full, flags);
    }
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
        // "on" or "cut", the files with writes since their fsync, one a line, and the count
        // of changes of names not yet durable.
        size_t length = 5 + 32;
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
        at += (size_t)sprintf(state + at, "names %zu\n", g_logCount);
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
    MakeNamesDurable(); // one journal: its commit carries every change before it
    return 0;
}

static int OnFsyncdir(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    (void)datasync;
    (void)fi;
    REFUSE_WHEN_CUT();
    MakeNamesDurable();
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
    .fsyncdir = OnFsyncdir,
    .setxattr = OnSetxattr,
    .getxattr = OnGetxattr,
    .listxattr = OnListxattr,
    .removexattr = OnRemovexattr,
    .readdir = OnReaddir,
    .create = OnCreate,
    .utimens = OnUtimens,
};

int main(int argc, char* argv[]) {
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--names") == 0) {
        g_names = 1;
        first = 2;
    }
    if (argc < first + 2) {
        fprintf(stderr, "usage: %s [--names] BACKING MOUNTPOINT [fuse options]\n", argv[0]);
        return 2;
    }
    if (realpath(argv[first], g_backing) == NULL) {
        fprintf(stderr, "%s: %s: %s\n", argv[0], argv[first], strerror(errno));
        return 2;
    }
    if (g_names) {
        char stash[PATH_MAX];
        FullPath(stash, STASH);
        if (mkdir(stash, 0700) != 0 && errno != EEXIST) {
            fprintf(stderr, "%s: %s: %s\n", argv[0], stash, strerror(errno));
            return 2;
        }
    }
    // fuse_main sees the mount point and the options only; one thread keeps the state simple.
    char* args[64];
    int count = 0;
    args[count++] = argv[0];
    args[count++] = "-s";
    for (int i = first + 1; i < argc && count < 63; ++i) {
        args[count++] = argv[i];
    }
    args[count] = NULL;
    return fuse_main(count, args, &kOperations, NULL);
}
