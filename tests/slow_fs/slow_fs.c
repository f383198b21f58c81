// slow_fs: a pass-through FUSE file system for the tests that answers its metadata calls
// late, as a share behind a slow link (a VPN) does.
//
//     slow_fs BACKING MOUNTPOINT CONTROL [fuse options]
//
// Every call goes through to the folder BACKING. The metadata calls (getattr, access, open,
// create, mkdir, unlink, rmdir, rename, truncate, chmod, utimens, readdir, statfs) first sleep
// for the milliseconds written in the file CONTROL/delay_ms (none when it is missing), read
// afresh at each call. While the file CONTROL/hold exists, each of its lines, "OP" or
// "OP TEXT", holds every call OP (on a path holding TEXT) until the file is removed; a held
// call writes its operation and path to CONTROL/held first, so a test knows a thread of its
// program is inside it. While CONTROL/log exists, every metadata call is added to it with the
// id of the process that made it (Wine's server makes some of them itself, for every
// program of its prefix).
// Nothing is cached in the kernel: every lookup reaches the file system, as on a share.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

static char g_backing[PATH_MAX];
static char g_control[PATH_MAX / 2]; // room for a name after it

static void FullPath(char* out, const char* path) {
    snprintf(out, PATH_MAX, "%s%s", g_backing, path);
}

static void ControlPath(char* out, const char* name) {
    snprintf(out, PATH_MAX, "%s/%s", g_control, name);
}

static void SleepMs(long ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Whether the hold file names this call.
static int HoldsCall(const char* op, const char* path) {
    char hold[PATH_MAX];
    ControlPath(hold, "hold");
    FILE* file = fopen(hold, "r");
    if (file == NULL) {
        return 0;
    }
    char line[PATH_MAX];
    int holds = 0;
    while (!holds && fgets(line, sizeof line, file) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        char* text = strchr(line, ' ');
        if (text != NULL) {
            *text++ = '\0';
        }
        holds = strcmp(line, op) == 0 && (text == NULL || strstr(path, text) != NULL);
    }
    fclose(file);
    return holds;
}

// What every metadata call does first: waits out a hold, then the delay.
static void Slow(const char* op, const char* path) {
    char log[PATH_MAX];
    ControlPath(log, "log");
    FILE* logged = fopen(log, "r+");
    if (logged != NULL) {
        fseek(logged, 0, SEEK_END);
        fprintf(logged, "%d %s %s\n", (int)fuse_get_context()->pid, op, path);
        fclose(logged);
    }
    if (HoldsCall(op, path)) {
        char held[PATH_MAX];
        ControlPath(held, "held");
        FILE* mark = fopen(held, "a");
        if (mark != NULL) {
            fprintf(mark, "%s %s\n", op, path);
            fclose(mark);
        }
        while (HoldsCall(op, path)) {
            SleepMs(5);
        }
    }
    char delay[PATH_MAX];
    ControlPath(delay, "delay_ms");
    FILE* file = fopen(delay, "r");
    long ms = 0;
    if (file != NULL) {
        if (fscanf(file, "%ld", &ms) != 1) {
            ms = 0;
        }
        fclose(file);
    }
    if (ms > 0) {
        SleepMs(ms);
    }
}

#define FULL(name, path)                                                                           \
    char name[PATH_MAX];                                                                           \
    FullPath(name, path)

static int Result(int status) {
    return status == 0 ? 0 : -errno;
}

static void* OnInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->hard_remove = 1;
    cfg->attr_timeout = 0;
    cfg->entry_timeout = 0;
    cfg->negative_timeout = 0;
    return NULL;
}

static int OnGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    Slow("getattr", path);
    if (fi != NULL) {
        return Result(fstat((int)fi->fh, st));
    }
    FULL(full, path);
    return Result(lstat(full, st));
}

static int OnAccess(const char* path, int mask) {
    Slow("access", path);
    FULL(full, path);
    return Result(access(full, mask));
}

static int OnReadlink(const char* path, char* buf, size_t size) {
    FULL(full, path);
    const ssize_t length = readlink(full, buf, size - 1);
    if (length < 0) {
        return -errno;
    }
    buf[length] = '\0';
    return 0;
}

static int OnReaddir(const char* path, void* buf, fuse_fill_dir_t filler, off_t offset,
                     struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    Slow("readdir", path);
    FULL(full, path);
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
    Slow("mkdir", path);
    FULL(full, path);
    return Result(mkdir(full, mode));
}

static int OnUnlink(const char* path) {
    Slow("unlink", path);
    FULL(full, path);
    return Result(unlink(full));
}

static int OnRmdir(const char* path) {
    Slow("rmdir", path);
    FULL(full, path);
    return Result(rmdir(full));
}

static int OnRename(const char* from, const char* to, unsigned int flags) {
    Slow("rename", from);
    FULL(fullFrom, from);
    FULL(fullTo, to);
    if (flags != 0) {
        return -EINVAL;
    }
    return Result(rename(fullFrom, fullTo));
}

static int OnLink(const char* from, const char* to) {
    FULL(fullFrom, from);
    FULL(fullTo, to);
    return Result(link(fullFrom, fullTo));
}

static int OnChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
    Slow("chmod", path);
    if (fi != NULL) {
        return Result(fchmod((int)fi->fh, mode));
    }
    FULL(full, path);
    return Result(chmod(full, mode));
}

static int OnChown(const char* path, uid_t uid, gid_t gid, struct fuse_file_info* fi) {
    (void)fi;
    FULL(full, path);
    return Result(lchown(full, uid, gid));
}

static int OnTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    Slow("truncate", path);
    if (fi != NULL) {
        return Result(ftruncate((int)fi->fh, size));
    }
    FULL(full, path);
    return Result(truncate(full, size));
}

static int OnUtimens(const char* path, const struct timespec tv[2], struct fuse_file_info* fi) {
    Slow("utimens", path);
    if (fi != NULL) {
        return Result(futimens((int)fi->fh, tv));
    }
    FULL(full, path);
    return Result(utimensat(AT_FDCWD, full, tv, AT_SYMLINK_NOFOLLOW));
}

static int OnOpen(const char* path, struct fuse_file_info* fi) {
    Slow("open", path);
    FULL(full, path);
    const int fd = open(full, fi->flags);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int OnCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
    Slow("create", path);
    FULL(full, path);
    const int fd = open(full, fi->flags | O_CREAT, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = (uint64_t)fd;
    return 0;
}

static int OnRead(const char* path, char* buf, size_t size, off_t offset,
                  struct fuse_file_info* fi) {
    (void)path;
    const ssize_t got = pread((int)fi->fh, buf, size, offset);
    return got < 0 ? -errno : (int)got;
}

static int OnWrite(const char* path, const char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi) {
    (void)path;
    const ssize_t put = pwrite((int)fi->fh, buf, size, offset);
    return put < 0 ? -errno : (int)put;
}

static int OnStatfs(const char* path, struct statvfs* st) {
    Slow("statfs", path);
    FULL(full, path);
    return Result(statvfs(full, st));
}

static int OnFlush(const char* path, struct fuse_file_info* fi) {
    (void)path;
    const int copy = dup((int)fi->fh);
    return copy < 0 ? -errno : Result(close(copy));
}

static int OnRelease(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int OnFsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)path;
    return Result(datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

static int OnSetxattr(const char* path, const char* name, const char* value, size_t size,
                      int flags) {
    FULL(full, path);
    return Result(lsetxattr(full, name, value, size, flags));
}

static int OnGetxattr(const char* path, const char* name, char* value, size_t size) {
    FULL(full, path);
    const ssize_t length = lgetxattr(full, name, value, size);
    return length < 0 ? -errno : (int)length;
}

static int OnListxattr(const char* path, char* list, size_t size) {
    FULL(full, path);
    const ssize_t length = llistxattr(full, list, size);
    return length < 0 ? -errno : (int)length;
}

static int OnRemovexattr(const char* path, const char* name) {
    FULL(full, path);
    return Result(lremovexattr(full, name));
}

static const struct fuse_operations kOperations = {
    .init = OnInit,
    .getattr = OnGetattr,
    .access = OnAccess,
    .readlink = OnReadlink,
    .mkdir = OnMkdir,
    .unlink = OnUnlink,
    .rmdir = OnRmdir,
    .rename = OnRename,
    .link = OnLink,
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
    if (argc < 4) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT CONTROL [fuse options]\n", argv[0]);
        return 2;
    }
    char control[PATH_MAX];
    if (realpath(argv[1], g_backing) == NULL || realpath(argv[3], control) == NULL) {
        fprintf(stderr, "%s: %s\n", argv[0], strerror(errno));
        return 2;
    }
    if (strlen(control) >= sizeof g_control) {
        fprintf(stderr, "%s: %s: too long\n", argv[0], control);
        return 2;
    }
    strcpy(g_control, control);
    // Several threads, as a share answers several callers at once.
    char* args[64];
    int count = 0;
    args[count++] = argv[0];
    args[count++] = argv[2];
    for (int i = 4; i < argc && count < 63; ++i) {
        args[count++] = argv[i];
    }
    args[count] = NULL;
    return fuse_main(count, args, &kOperations, NULL);
}
