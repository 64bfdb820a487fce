#include "output/PngSink.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "output/Threads.h"
#include "output/WholeFile.h"

namespace {

// What a libpng run leaves behind when it fails.
struct PngJob {
  std::FILE* File = nullptr;                 // for reading
  std::vector<std::uint8_t>* Out = nullptr;  // for writing
  int Errno = 0;                             // set when a system call failed
  char Message[160] = {};                    // libpng's own complaint otherwise
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->Message, sizeof job->Message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  try {
    job->Out->insert(job->Out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

// libpng leaves this function by longjmp: nothing with a destructor may live in it.
bool EncodePng(PngJob& job, const std::uint8_t* pixels, const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(job.Message, sizeof job.Message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &job, AppendBytes, NoFlush);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  // Measured on the frames of a whole run: no row filter gives the smallest frames at
  // every zlib level (filters do not help colour indices), and zlib's default level 6 is
  // 20 % smaller than level 1 for under four times its time, which the worker threads
  // hide, while level 9 saves 5 % more for seven times it.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) png_write_row(png, pixels + y * kScreenWidth);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// As EncodePng: no destructors here.
bool DecodePng(PngJob& job, std::uint8_t* pixels, std::uint8_t* palette) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(job.Message, sizeof job.Message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, job.File);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
  if (width != kScreenWidth || height != kScreenHeight || depth != 8 ||
      type != PNG_COLOR_TYPE_PALETTE || interlace != PNG_INTERLACE_NONE) {
    png_error(png, "not a 320 x 200 8-bit paletted PNG");
  }
  png_colorp entries = nullptr;
  int count = 0;
  if (!png_get_PLTE(png, info, &entries, &count) || count > 256) png_error(png, "bad palette");
  for (int i = 0; i < count; ++i) {
    palette[3 * i] = entries[i].red;
    palette[3 * i + 1] = entries[i].green;
    palette[3 * i + 2] = entries[i].blue;
  }
  for (int y = 0; y < kScreenHeight; ++y) png_read_row(png, pixels + y * kScreenWidth, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::string Reason(const PngJob& job) {
  if (job.Errno != 0) return std::strerror(job.Errno);
  return std::string("libpng: ") + job.Message;
}

}  // namespace

std::vector<std::uint8_t> EncodePalettedPng(const Surface& screen, const Dac& dac) {
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = ExpandDacComponent(dac.Rgb[3 * i]);
    palette[i].green = ExpandDacComponent(dac.Rgb[3 * i + 1]);
    palette[i].blue = ExpandDacComponent(dac.Rgb[3 * i + 2]);
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(16384);
  PngJob job;
  job.Out = &bytes;
  if (!EncodePng(job, screen.Pixels.data(), palette)) throw std::runtime_error(Reason(job));
  return bytes;
}

namespace {

std::string CannotWrite(const std::string& path, const std::string& why) {
  return "cannot write PNG " + path + ": " + why;
}

std::string FrameName(std::uint64_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(index));
  return name;
}

}  // namespace

void WritePalettedPng(const std::string& path, const Surface& screen, const Dac& dac) {
  try {
    const std::vector<std::uint8_t> bytes = EncodePalettedPng(screen, dac);
    WriteWholeFile(path,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(CannotWrite(path, e.what()));
  }
}

PalettedPng ReadPalettedPng(const std::string& path) {
  PalettedPng image;
  PngJob job;
  job.File = std::fopen(path.c_str(), "rb");
  bool ok = job.File != nullptr;
  if (!ok) job.Errno = errno;
  if (ok) ok = DecodePng(job, image.Indices.Pixels.data(), image.Palette.data());
  if (job.File) std::fclose(job.File);
  if (!ok) throw std::runtime_error("cannot read PNG " + path + ": " + Reason(job));
  return image;
}

int PngSink::DefaultJobs() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

PngSink::PngSink(std::string dir, int jobs) : PngSink(FramesDir(std::move(dir), true), jobs) {}

PngSink::PngSink(FramesDir dir, int jobs)
    : dir_(std::move(dir)), private_(std::make_unique<PrivateDir>(dir_.Fd(), dir_.Path())) {
  const int workers = std::max(1, jobs);
  // Two frames a worker keep every one busy while Refresh queues the next.
  limit_ = 2 * static_cast<std::size_t>(workers);
  done_.resize(limit_);
  failure_.reserve(kFailureRoom);
  workers_.reserve(static_cast<std::size_t>(workers));
  try {
    for (int i = 0; i < workers; ++i) workers_.push_back(StartWorker([this] { Work(); }));
  } catch (const std::exception& e) {
    // The threads started end before the sink is given up.
    Stop();
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    throw std::runtime_error("cannot start a thread to compress PNG frames in " + dir_.Path() +
                             ": " +
                             (system != nullptr ? system->code().message() : "out of memory"));
  }
}

PngSink::~PngSink() {
  Stop();
}

std::string PngSink::FramePath(std::uint64_t index) const {
  const std::string& dir = dir_.Path();
  return dir + (dir.back() == '/' ? "" : "/") + FrameName(index);
}

void PngSink::Refresh(std::uint64_t index, std::int64_t, const Surface& screen, const Dac& dac) {
  if (closed_) throw std::runtime_error("frame directory " + dir_.Path() + " is already closed");
  if (haveLast_ && index <= lastIndex_) return;
  // The display dropped the refreshes in between: the picture before them stayed on it.
  if (haveLast_) {
    for (std::uint64_t i = lastIndex_ + 1; i < index; ++i) Queue(i, lastScreen_, lastDac_);
  }
  Queue(index, screen, dac);
  lastScreen_ = screen;
  lastDac_ = dac;
  lastIndex_ = index;
  haveLast_ = true;
}

void PngSink::Queue(std::uint64_t index, const Surface& screen, const Dac& dac) {
  std::unique_ptr<Frame> frame;
  try {
    frame = std::make_unique<Frame>();
  } catch (const std::bad_alloc&) {
    // This frame is the first missing unless an earlier one fails too: the one told is the
    // first, once every frame before it is settled.
    std::unique_lock lock(mutex_);
    if (nextSeq_ < failedSeq_) Fail(nextSeq_, index, "out of memory for its queue");
    room_.wait(lock, [&] { return nextRename_ >= nextSeq_; });
    ThrowFailure();
    throw;  // told already, at an earlier refresh
  }
  frame->Index = index;
  frame->Screen = screen;
  frame->Palette = dac;
  std::unique_lock lock(mutex_);
  // The workers always move on, so this wait is short and needs no interruption.
  // A failure is told once every frame before it is settled, so it names the first.
  room_.wait(lock, [&] { return nextSeq_ - nextRename_ < limit_ || failedSeq_ < nextRename_; });
  if (failedSeq_ < nextRename_) ThrowFailure();
  if (nextSeq_ == 0) firstIndex_ = index;
  frame->Seq = nextSeq_++;
  queue_.push_back(std::move(frame));
  work_.notify_one();
}

void PngSink::Work() {
  for (;;) {
    std::unique_ptr<Frame> frame;
    bool skip = false;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
      skip = frame->Seq >= failedSeq_;
    }
    // Nothing here may throw past the frame: a worker that died would hold up every frame
    // after its own. Short of memory, the reason is kept in a buffer of its own.
    char why[256] = {};
    bool written = false;
    if (!skip) {
      try {
        const std::string name = FrameName(frame->Index);
        const std::vector<std::uint8_t> bytes = EncodePalettedPng(frame->Screen, frame->Palette);
        const int fd = private_->Create(name);
        const int e = fd < 0 ? errno : WriteAllAndClose(fd, bytes.data(), bytes.size());
        if (fd >= 0 && e != 0) private_->Remove(name);
        written = e == 0;
        if (e != 0) std::snprintf(why, sizeof why, "%s", std::strerror(e));
      } catch (const std::bad_alloc&) {
        std::snprintf(why, sizeof why, "out of memory");
      } catch (const std::exception& e) {
        std::snprintf(why, sizeof why, "%s", e.what());
      }
    }
    Finished(frame->Seq, frame->Index, written, why[0] != 0 ? why : nullptr);
  }
}

void PngSink::Fail(std::uint64_t seq, std::uint64_t index, const char* why) {
  failedSeq_ = seq;
  failedIndex_ = index;
  // Into the room kept for it, so that a failure for want of memory is told all the same.
  char message[kFailureRoom];
  const std::string& dir = dir_.Path();
  std::snprintf(message, sizeof message, "cannot write PNG %s%s%06llu.png: %s", dir.c_str(),
                dir.back() == '/' ? "" : "/", static_cast<unsigned long long>(index), why);
  failure_.assign(message);
}

// Renames every written frame whose predecessors are all on disk. Nothing after a frame
// that failed is renamed, so the directory never has a gap.
void PngSink::Finished(std::uint64_t seq, std::uint64_t index, bool written, const char* why) {
  std::lock_guard lock(mutex_);
  if (why != nullptr && seq < failedSeq_) Fail(seq, index, why);
  done_[seq % done_.size()] = {true, index, written};
  for (Done* next = &done_[nextRename_ % done_.size()]; next->Filled;
       next = &done_[nextRename_ % done_.size()]) {
    const std::string name = FrameName(next->Index);
    if (next->Written && nextRename_ < failedSeq_) {
      if (const int e = private_->MoveOut(name, name); e != 0) {
        Fail(nextRename_, next->Index, std::strerror(e));
      }
    }
    if (next->Written && nextRename_ >= failedSeq_) private_->Remove(name);
    next->Filled = false;
    ++nextRename_;
  }
  room_.notify_all();
}

std::uint64_t PngSink::FirstMissing() {
  std::lock_guard lock(mutex_);
  return failedIndex_;
}

void PngSink::DiscardFrom(std::uint64_t index) {
  std::lock_guard lock(mutex_);
  if (nextSeq_ == 0 || index < firstIndex_) index = firstIndex_;
  const std::uint64_t seq = index - firstIndex_;
  if (seq >= failedSeq_ || seq >= nextSeq_) return;
  failedSeq_ = seq;
  failedIndex_ = index;
  // Those already moved to their names go again; the rest never get there.
  for (std::uint64_t s = seq; s < nextRename_; ++s) {
    unlinkat(dir_.Fd(), FrameName(firstIndex_ + s).c_str(), 0);
  }
  room_.notify_all();
}

void PngSink::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  closed_ = true;
  // Whatever a failure left in it goes with it.
  private_.reset();
}

void PngSink::Close() {
  Stop();
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) ThrowFailure();
}

void PngSink::ThrowFailure() {
  // Frames given up for another output's sake are that output's failure to tell.
  if (reported_ || failure_.empty()) return;
  reported_ = true;
  throw std::runtime_error(failure_);
}
