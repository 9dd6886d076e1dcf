/* Presses and drags with the real X pointer (XTest), as a person's hand would, for the end-to-end
 * tests of what the window system does with the pointer (a window's resize edges):
 *
 *   eluvora-x-pointer drag X1 Y1 X2 Y2     press at (X1, Y1), move to (X2, Y2) in steps, release
 *   eluvora-x-pointer move X Y             move the pointer there
 *   eluvora-x-pointer right-click X Y      move the pointer there, press and release the right button
 *   eluvora-x-pointer close WINDOW         ask the window (an X id) to close, as a window manager's
 *                                          close button does (WM_DELETE_WINDOW)
 *
 * Coordinates are the screen's. DISPLAY names the X server. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void pause_ms(long ms) {
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

static void move(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    pause_ms(20);
}

/* The message a window manager sends when its close button is pressed. */
static int close_window(Display* display, Window window) {
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

int main(int argc, char** argv) {
    int closing = argc == 3 && strcmp(argv[1], "close") == 0;
    int drag = argc == 6 && strcmp(argv[1], "drag") == 0;
    int moving = argc == 4 && strcmp(argv[1], "move") == 0;
    int right = argc == 4 && strcmp(argv[1], "right-click") == 0;
    if (!drag && !moving && !right && !closing) {
        fprintf(stderr, "usage: %s drag X1 Y1 X2 Y2 | move X Y | right-click X Y | close WINDOW\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    if (closing) return close_window(display, (Window)strtoul(argv[2], NULL, 0));
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "the X server has no XTest\n");
        return 1;
    }
    int x1 = atoi(argv[2]), y1 = atoi(argv[3]);
    move(display, x1, y1);
    if (drag) {
        int x2 = atoi(argv[4]), y2 = atoi(argv[5]);
        pause_ms(100);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        pause_ms(100);
        const int steps = 12;
        for (int step = 1; step <= steps; ++step) move(display, x1 + (x2 - x1) * step / steps, y1 + (y2 - y1) * step / steps);
        pause_ms(100);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }
    if (right) {
        pause_ms(50);
        XTestFakeButtonEvent(display, 3, True, CurrentTime);
        XSync(display, False);
        pause_ms(50);
        XTestFakeButtonEvent(display, 3, False, CurrentTime);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
