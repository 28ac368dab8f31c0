// Writes the program's own resources into a folder (the build puts them in Resources/ beside the
// program): the default background picture "Mavericks_Wave.jpg", the five frames of the poof
// "poof1.png" to "poof5.png" and its sound "poof-item-off-dock.wav". Everything is drawn here, so
// the resources are the program's own and the same on every build.
//
// make_resources <folder>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// A deep blue sea under a bright sky, with a large wave curling from the right.
QImage wavePicture() {
  const int w = 2560;
  const int h = 1600;
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0.0, QColor(18, 42, 92));
  sky.setColorAt(0.45, QColor(40, 110, 170));
  sky.setColorAt(1.0, QColor(6, 30, 60));
  p.fillRect(image.rect(), sky);
  // Layers of swell, lighter towards the crest.
  for (int layer = 0; layer < 9; ++layer) {
    const double t = layer / 8.0;
    QPainterPath wave;
    const double base = h * (0.92 - 0.5 * t);
    wave.moveTo(0, h);
    wave.lineTo(0, base);
    for (int x = 0; x <= w; x += 16) {
      const double curl = std::exp(-std::pow((x - w * (0.72 - 0.1 * t)) / (w * 0.18), 2.0));
      const double y = base - std::sin(x / (180.0 + 40 * layer) + layer) * (22 + 14 * t) - curl * h * (0.18 + 0.25 * t);
      wave.lineTo(x, y);
    }
    wave.lineTo(w, h);
    wave.closeSubpath();
    QLinearGradient water(0, base - h * 0.4, 0, h);
    water.setColorAt(0.0, QColor::fromRgbF(0.55 + 0.4 * t, 0.8 + 0.18 * t, 0.95, 0.85));
    water.setColorAt(0.35, QColor::fromRgbF(0.05, 0.35 + 0.2 * t, 0.55 + 0.2 * t, 0.9));
    water.setColorAt(1.0, QColor::fromRgbF(0.01, 0.1, 0.25, 0.95));
    p.fillPath(wave, water);
  }
  // Spray over the crest.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2500; ++i) {
    const double x = w * (0.5 + 0.35 * unit(random));
    const double y = h * (0.15 + 0.4 * unit(random) * unit(random));
    const double r = 1 + 5 * unit(random);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08 + 0.2 * unit(random)));
    p.drawEllipse(QPointF(x, y), r, r);
  }
  p.end();
  return image;
}

// Frame n (1...5) of a white-grey puff that swells and thins out.
QImage poofFrame(int n) {
  const int side = 128;
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double spread = 0.18 + 0.07 * n;
  const double alpha = 1.0 - 0.17 * (n - 1);
  for (int i = 0; i < 9; ++i) {
    const double angle = 2 * M_PI * i / 9 + unit(random) * 0.4;
    const double distance = side * spread * (0.6 + 0.4 * unit(random));
    const QPointF centre(side / 2 + std::cos(angle) * distance, side / 2 + std::sin(angle) * distance);
    const double radius = side * (0.12 + 0.03 * n) * (0.8 + 0.4 * unit(random));
    QRadialGradient puff(centre, radius);
    puff.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, 0.95 * alpha));
    puff.setColorAt(0.6, QColor::fromRgbF(0.88, 0.88, 0.9, 0.7 * alpha));
    puff.setColorAt(1.0, QColor::fromRgbF(0.8, 0.8, 0.82, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(puff);
    p.drawEllipse(centre, radius, radius);
  }
  p.end();
  return image;
}

// A soft burst of noise, falling in pitch and level: 0.4 s, 16-bit mono at 22050 Hz.
QByteArray poofSound() {
  const int rate = 22050;
  const int samples = rate * 2 / 5;
  QByteArray pcm(samples * 2, '\0');
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  double low = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / samples;
    const double cutoff = 0.35 * (1 - t) + 0.03;
    low += cutoff * (noise(random) - low);
    const double envelope = std::min(1.0, t * 40) * std::pow(1 - t, 2.0);
    const auto value = static_cast<qint16>(std::lround(std::clamp(low * envelope * 2.5, -1.0, 1.0) * 24000));
    qToLittleEndian<qint16>(value, pcm.data() + 2 * i);
  }
  QByteArray wav;
  const auto u32 = [&wav](quint32 v) {
    char b[4];
    qToLittleEndian<quint32>(v, b);
    wav.append(b, 4);
  };
  const auto u16 = [&wav](quint16 v) {
    char b[2];
    qToLittleEndian<quint16>(v, b);
    wav.append(b, 2);
  };
  wav.append("RIFF");
  u32(36 + pcm.size());
  wav.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  wav.append("data");
  u32(pcm.size());
  wav.append(pcm);
  return wav;
}

bool writeIfChanged(const QString& path, const QByteArray& data) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == data) return true;
  existing.close();
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format, quality);
  return data;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_resources <folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) return 1;
  bool ok = writeIfChanged(folder + QStringLiteral("/Mavericks_Wave.jpg"), encoded(wavePicture(), "JPG", 90));
  for (int n = 1; n <= 5; ++n) {
    ok = ok && writeIfChanged(folder + QStringLiteral("/poof%1.png").arg(n), encoded(poofFrame(n), "PNG"));
  }
  ok = ok && writeIfChanged(folder + QStringLiteral("/poof-item-off-dock.wav"), poofSound());
  return ok ? 0 : 1;
}
