/* A desktop's part in the end-to-end test, over plain Xlib:
 *   xdnd_drop drop WINDOW PATH...  drags the files onto the window with the XDND protocol,
 *                                  offering them as text/uri-list like a file manager does;
 *   xdnd_drop close WINDOW         presses the window's close box (WM_DELETE_WINDOW).
 * Exits 0 when the target took the drop (or the close was sent), 1 otherwise. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Plays the source side of an XDND drag, or sends a window a close request, over a single Xlib
   connection. main opens the display and interns the atoms before either job runs, since the
   helpers read them from the shared statics. drop fills uri_list and source, then sends enter,
   position and drop messages. Between them wait_for pumps events and lets answer_request serve the
   target's requests for the data. The list and the source window therefore have to outlive drop
   itself: main keeps pumping for a moment before it closes the display and frees the list. */
static Display* display;
static Window source;
static char* uri_list;
static Atom xdnd_aware, xdnd_enter, xdnd_position, xdnd_status, xdnd_drop, xdnd_finished,
    xdnd_leave, xdnd_selection, xdnd_action_copy, uri_list_type, targets_type;

/* Reads the monotonic clock, so a change of the system's time neither stretches nor cuts a
   timeout. 12 s and 345678901 ns give 12345. */
static long now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

/* file:// URIs, one per line, every byte outside the unreserved set percent-encoded. */
static char* make_uri_list(int count, char** paths) {
    size_t room = 1;
    for (int i = 0; i < count; ++i) {
        room += strlen("file://") + 3 * strlen(paths[i]) + 2;
    }
    char* list = malloc(room);
    char* out = list;
    for (int i = 0; i < count; ++i) {
        out += sprintf(out, "file://");
        /* Bytes are read unsigned, so one of a UTF-8 name such as 0xE3 is written as %E3 and not
           as a sign-extended number. The slash is kept as it is, which leaves the path's
           separators readable. */
        for (const unsigned char* p = (const unsigned char*)paths[i]; *p; ++p) {
            if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                strchr("-._~/", *p)) {
                *out++ = (char)*p;
            } else {
                out += sprintf(out, "%%%02X", *p);
            }
        }
        out += sprintf(out, "\r\n");
    }
    *out = '\0';
    return list;
}

static void send_message(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    /* Format 32 means five longs in data.l, even where a long has 64 bits; Xlib sends the low 32
       bits of each. */
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    /* Nothing else here may touch the connection for a while, so the message is pushed out of
       Xlib's buffer now. */
    XFlush(display);
}

/* The target asks for the dragged data whenever it likes, from the enter message on. */
static void answer_request(const XSelectionRequestEvent* request) {
    XEvent reply;
    memset(&reply, 0, sizeof reply);
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request->requestor;
    reply.xselection.selection = request->selection;
    reply.xselection.target = request->target;
    reply.xselection.time = request->time;
    /* A property of None tells the requestor that the conversion was refused; it stays so for any
       target other than the two below. */
    reply.xselection.property = None;
    /* Older requestors may leave the property as None; the convention is then to store the data
       under the target's own name. */
    const Atom property = request->property != None ? request->property : request->target;
    if (request->target == uri_list_type) {
        XChangeProperty(display, request->requestor, property, uri_list_type, 8, PropModeReplace,
                        (const unsigned char*)uri_list, (int)strlen(uri_list));
        reply.xselection.property = property;
    } else if (request->target == targets_type) {
        /* Format 32 data is passed to Xlib as an array of longs, which is the size of an Atom, so
           the array can go as it stands. */
        Atom offered[] = {targets_type, uri_list_type};
        XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                        (const unsigned char*)offered, 2);
        reply.xselection.property = property;
    }
    XSendEvent(display, request->requestor, False, NoEventMask, &reply);
    XFlush(display);
}

/* Handles events until a client message of `type` arrives; 0 on timeout. */
static int wait_for(Atom type, XClientMessageEvent* received, int timeout_ms) {
    const long deadline = now_ms() + timeout_ms;
    for (;;) {
        /* XPending also reads what has reached the socket, so Xlib's queue is emptied before poll
           sleeps; poll alone would not see events already queued. Client messages of another type
           are discarded. */
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answer_request(&event.xselectionrequest);
            } else if (event.type == ClientMessage && event.xclient.message_type == type) {
                *received = event.xclient;
                return 1;
            }
        }
        const long left = deadline - now_ms();
        if (left <= 0) {
            return 0;
        }
        struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, (int)(left < 50 ? left : 50));
    }
}

static int drop(Window target, int count, char** paths) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, target, xdnd_aware, 0, 1, False, XA_ATOM, &type, &format,
                           &items, &after, &data) != Success ||
        items == 0) {
        fprintf(stderr, "xdnd_drop: window 0x%lx does not take drops\n", target);
        return 1;
    }
    /* Xlib returns format 32 properties as longs, hence the read through Atom. The version used is
       the lower of the target's and 5. */
    long version = (long)*(Atom*)data;
    XFree(data);
    if (version > 5) {
        version = 5;
    }

    /* The list and the selection's owner must be in place before the enter message, because the
       target may ask for the data from then on. */
    uri_list = make_uri_list(count, paths);
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, xdnd_selection, source, CurrentTime);

    XWindowAttributes attributes;
    XGetWindowAttributes(display, target, &attributes);
    int x, y;
    Window child;
    /* XDND positions are in root coordinates. For a 400 x 300 window at 100,50 the point is 200,75
       inside it, so 300,125 on the root. */
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 4, &x, &y, &child);

    /* The version goes in the top byte, 5 giving 0x05000000. Bit 0 stays clear, which says that
       the types offered all fit in the three slots that follow. */
    send_message(target, xdnd_enter, (long)source, version << 24, (long)uri_list_type, 0, 0);
    XClientMessageEvent status;
    int accepted = 0;
    /* A target may refuse at first or answer late, so the position is repeated: up to 50 waits of
       200 ms, about ten seconds. Bit 0 of the status is its acceptance. */
    for (int attempt = 0; attempt < 50 && !accepted; ++attempt) {
        send_message(target, xdnd_position, (long)source, 0, ((long)x << 16) | (y & 0xFFFF),
                     CurrentTime, (long)xdnd_action_copy);
        if (wait_for(xdnd_status, &status, 200)) {
            accepted = status.data.l[1] & 1;
        }
    }
    if (!accepted) {
        /* Ends the drag on the target's side, which has already seen the enter message. */
        send_message(target, xdnd_leave, (long)source, 0, 0, 0, 0);
        fprintf(stderr, "xdnd_drop: the window refused the drop\n");
        return 1;
    }
    send_message(target, xdnd_drop, (long)source, 0, CurrentTime, 0, 0);
    XClientMessageEvent finished;
    if (!wait_for(xdnd_finished, &finished, 10000)) {
        fprintf(stderr, "xdnd_drop: no XdndFinished\n");
        return 1;
    }
    return 0;
}

static int close_window(Window target) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    send_message(target, protocols, (long)delete_window, CurrentTime, 0, 0, 0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "drop") == 0 && argc < 4)) {
        fprintf(stderr, "usage: xdnd_drop drop WINDOW PATH... | xdnd_drop close WINDOW\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "xdnd_drop: no display\n");
        return 2;
    }
    xdnd_aware = XInternAtom(display, "XdndAware", False);
    xdnd_enter = XInternAtom(display, "XdndEnter", False);
    xdnd_position = XInternAtom(display, "XdndPosition", False);
    xdnd_status = XInternAtom(display, "XdndStatus", False);
    xdnd_drop = XInternAtom(display, "XdndDrop", False);
    xdnd_finished = XInternAtom(display, "XdndFinished", False);
    xdnd_leave = XInternAtom(display, "XdndLeave", False);
    xdnd_selection = XInternAtom(display, "XdndSelection", False);
    xdnd_action_copy = XInternAtom(display, "XdndActionCopy", False);
    uri_list_type = XInternAtom(display, "text/uri-list", False);
    targets_type = XInternAtom(display, "TARGETS", False);

    /* Base 0 takes the window's id in decimal or, with 0x in front, in hexadecimal. */
    const Window target = (Window)strtoul(argv[2], NULL, 0);
    const int result =
        strcmp(argv[1], "drop") == 0 ? drop(target, argc - 3, argv + 3) : close_window(target);
    /* The target may still fetch the data after it said it finished; linger a moment. */
    XClientMessageEvent ignored;
    if (source != 0) {
        /* No client message has the type None, so this runs its full 300 ms and only answers
           requests. source is still 0 after a close, which skips the wait. */
        wait_for(None, &ignored, 300);
    }
    XCloseDisplay(display);
    free(uri_list);
    return result;
}
