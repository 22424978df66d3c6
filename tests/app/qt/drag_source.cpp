// A drag source for the drag-and-drop check under a virtual X server: a small
// window at 300, 600 that starts dragging its files as URLs when pressed, as
// a file manager does, and prints the outcome. It stays until it is ended,
// as a file manager does: the target fetches the dropped data from it after
// the drag has finished on this side.
//   drag_source FILE...
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class TDragSource : public QWidget {
 public:
  explicit TDragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("Drag source"));
    setGeometry(300, 600, 200, 100);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    drag->setMimeData(mime);
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    std::printf("drop action %d\n", static_cast<int>(action));
    std::fflush(stdout);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QList<QUrl> urls;
  for (int i = 1; i < argc; ++i) urls.append(QUrl::fromLocalFile(QFile::decodeName(argv[i])));
  TDragSource source(urls);
  source.show();
  return QApplication::exec();
}
