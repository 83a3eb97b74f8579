// Writes the application's icon at the size the window's header draws it: the large picture
// scaled exactly as a label scales it while painting, so the window shows the same pixels
// without decoding and scaling the large picture at every start.
// Usage: scale_icon SOURCE.png SIZE OUTPUT.png

#include <QImage>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE.png SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[2]);
    // A pixmap keeps its pixels premultiplied, and that is what the label scales.
    const QImage source = QImage(QString::fromLocal8Bit(argv[1]))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || size <= 0)
        return 1;
    const QImage scaled =
        source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
