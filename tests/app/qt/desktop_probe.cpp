// Looks at a desktop the way a person would, for the checks under a virtual
// X server:
//   desktop_probe grab FILE.png [WINDOW]  the screen (or one window) as PNG
//   desktop_probe clipboard               the clipboard's text on stdout
//   desktop_probe close WINDOW            asks a window to close, as its close box does
//   desktop_probe mimetype FILE           the file's type as the desktop's database gives it
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// After Qt's headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xlib.h>

namespace {

// Sends WM_DELETE_WINDOW, which is what a window manager sends when the user
// clicks the close box.
int CloseWindow(const char* window_id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const Window window = std::strtoul(window_id, nullptr, 0);
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "close") == 0) return CloseWindow(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "mimetype") == 0) {
    // By name and content, as a file manager decides; needs no display.
    const QByteArray type =
        QMimeDatabase().mimeTypeForFile(QString::fromLocal8Bit(argv[2])).name().toUtf8();
    std::printf("%s\n", type.constData());
    return 0;
  }
  QGuiApplication application(argc, argv);
  if (argc >= 3 && std::strcmp(argv[1], "grab") == 0) {
    const WId window = argc >= 4 ? std::strtoul(argv[3], nullptr, 0) : 0;
    const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
    return !picture.isNull() && picture.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "clipboard") == 0) {
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    return 0;
  }
  std::fputs(
      "usage: desktop_probe grab FILE.png [WINDOW] | clipboard | close WINDOW | mimetype FILE\n",
      stderr);
  return 2;
}
