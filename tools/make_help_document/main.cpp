// Writes the help document that the Help menu's "How to use the program" opens: the user guide's
// text (a Markdown file) set on A4 pages, as a PDF.
//
//   make_help_document <guide.md> <output.pdf>

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char* argv[]) {
  // Nothing is shown: the offscreen platform gives the fonts without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_help_document <guide.md> <output.pdf>\n");
    return 2;
  }
  QFile guide(QString::fromLocal8Bit(argv[1]));
  if (!guide.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make_help_document: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument document;
  document.setMarkdown(QString::fromUtf8(guide.readAll()));
  QFont font = document.defaultFont();
  font.setPointSizeF(10.5);
  document.setDefaultFont(font);

  // Written whole or not at all: a build stopped half-way leaves no truncated document behind.
  QSaveFile output(QString::fromLocal8Bit(argv[2]));
  if (!output.open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "make_help_document: cannot write %s\n", argv[2]);
    return 1;
  }
  {
    QPdfWriter pdf(&output);
    pdf.setTitle(QStringLiteral("Tilefold | Docs"));
    pdf.setCreator(QStringLiteral("Tilefold"));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                  QPageLayout::Millimeter));
    document.print(&pdf);
  }
  if (!output.commit()) {
    std::fprintf(stderr, "make_help_document: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
