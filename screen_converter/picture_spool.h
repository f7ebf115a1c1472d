#pragma once
// The rows of a picture kept in an unnamed temporary file until the picture ends: a
// PNG image says its height before its first row, and the picture that -P pages
// make is only known whole once the text has been played. Memory stays one buffer
// however tall the picture; the file is gone when the run ends, however it ends.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace veldran {

class PictureSpool {
public:
    static constexpr std::size_t row_bytes = 160;
    // Each row is kept with whether its output had iCE colours, which the text
    // played may switch between one page and the next.
    static constexpr std::size_t record_bytes = row_bytes + 1;

    // Where the rows wait: TMPDIR, else /tmp.
    static const char* folder();

    PictureSpool();
    ~PictureSpool();
    PictureSpool(const PictureSpool&) = delete;
    PictureSpool& operator=(const PictureSpool&) = delete;

    // Appends `rows` rows of 160 bytes. Returns 0, or the error number of the failed
    // creation of the file or write.
    int add(const std::uint8_t* cells, std::size_t rows, bool ice_colours);
    long long rows() const { return rows_; }

    // After the last add: the rows from the first on, one a call. Returns 0 with the
    // row filled, or the error number of the failed read (EIO for a file cut short).
    int rewind();
    int read_row(std::uint8_t* into, bool& ice_colours);

private:
    int flush();

    int fd_ = -1;
    long long rows_ = 0;
    static constexpr std::size_t buffer_bytes = 1024 * record_bytes;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t fill_ = 0; // bytes gathered (writing) or read and not handed out yet
    std::size_t at_ = 0;   // reading: the next row's place in the buffer
};

} // namespace veldran
