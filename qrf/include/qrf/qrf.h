/*
 * qrf: turns a video file into a QRF file for small portable players.
 *
 * A host opens one source at a time with NewTranscoder, may ask for still
 * pictures with Preview, starts a conversion with Transcode and learns how
 * it goes only from messages posted to its host window (WM_TRANSCODE_*).
 * Every job ends with exactly one WM_TRANSCODE_PROGRESS of 100, preceded by
 * one WM_TRANSCODE_FAILED when it failed. All strings are NUL-terminated
 * UTF-16. Call the functions from one thread only.
 */
#ifndef QRF_QRF_H
#define QRF_QRF_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(QRF_BUILDING_LIBRARY)
#define QRF_API __attribute__((visibility("default")))
#else
#define QRF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Host handles: a window registered with the platform layer, a device
 * context obtained for it, and a bitmap (32-bit pixels, rows top-down). */
typedef uint32_t QrfHostWindow;
typedef uint32_t QrfHostDC;
typedef uintptr_t QrfBitmap;

/* Messages posted to the host window. */
enum {
  /* wParam: percent 1..100; lParam: QrfBitmap or 0, owned by the host */
  WM_TRANSCODE_PROGRESS = 1025,
  /* wParam: failure kind; lParam: result code or 0 */
  WM_TRANSCODE_FAILED = 1026,
  /* wParam: how many milliseconds of a finished file's pictures were
   * smoothed to fit their records (noise, static); posted before the 100,
   * only when not 0 */
  WM_TRANSCODE_SMOOTHED = 1027
};

/* Failure kinds (wParam of WM_TRANSCODE_FAILED). */
enum {
  FAIL_RESULT = 0,      /* lParam holds the failing step's result code */
  FAIL_RATE_TOO_LOW = 1 /* records do not fit even at the lowest quality, or only
                           smoothed, for over half of the records */
};

/* RunState values of the library's job state. */
enum { QRF_RUNNING = 0, QRF_STOP_REQUESTED = 1, QRF_IDLE = 2 };

/* Result codes that hosts tell apart. 0 is success, negative is failure. */
#define QRF_S_OK ((int32_t)0)
#define QRF_E_FAIL ((int32_t)0x80004005)          /* failure without a code of its own */
#define QRF_E_ABORT ((int32_t)0x80004004)         /* a wait timed out */
#define QRF_E_CANNOT_RENDER ((int32_t)0x80040265) /* no decodable stream at all, or unreadable */
#define QRF_E_NO_AUDIO ((int32_t)0x8004025C)      /* sound streams, none a decoder accepts */
#define QRF_E_NO_SOUND ((int32_t)0x80040280)      /* no sound stream at all */
#define QRF_E_NOT_MEDIA ((int32_t)0x80040281)     /* not a media file the library knows */
#define QRF_E_NO_VIDEO ((int32_t)0x8004025D)      /* no video stream a decoder accepts */
#define QRF_E_DAMAGED                                                                         \
  ((int32_t)0x80040290)                         /* a known media format, damaged or cut short \
                                                   before what opening needs (an MP4's index) */
#define QRF_E_TEMP_FULL ((int32_t)0x80040291)   /* the temporary folder's disk is full */
#define QRF_E_OUTPUT_FULL ((int32_t)0x80070070) /* the output folder's disk is full */
/* A job whose range held no picture to convert (WM_TRANSCODE_FAILED,
 * FAIL_RESULT). */
#define QRF_E_NO_PICTURES ((int32_t)0x80040282)
/* A source that cannot be opened as a file at all: a user mends these
 * without any codec. */
#define QRF_E_FILE_NOT_FOUND ((int32_t)0x80070002) /* no such file (or folder on its path) */
#define QRF_E_ACCESS_DENIED ((int32_t)0x80070005)  /* no permission to read it */
#define QRF_E_IS_FOLDER ((int32_t)0x8007010B)      /* a folder, not a file */
/* Any other failure of opening or decoding a source is the decoding library's
 * (FFmpeg's) own error number, passed on unchanged: minus errno for a system
 * error (-12: out of memory) or a negated four-character tag for its own
 * errors (-0x41444E49, "INDA": invalid data). These never equal the codes
 * above. A source file that exists and can be read but whose bytes the
 * decoding library recognises as no media at all is QRF_E_NOT_MEDIA; one it
 * cannot open for any other reason is QRF_E_CANNOT_RENDER. */

/* Times across this interface (range, duration, preview position) count
 * 100-ns units. */
#define QRF_UNITS_PER_SECOND ((int64_t)10000000)

/* The parameter block of one job: 96 bytes, little-endian, fixed offsets. */
typedef void (*QrfFrameHook)(uint32_t imageName);

typedef struct TranscodeParams {
  QrfHostWindow hostWindow;    /* 0x00 receives the messages */
  QrfHostDC hostDC;            /* 0x04 handed over; the library releases it */
  int64_t startTime;           /* 0x08 range start, 100-ns units */
  int64_t endTime;             /* 0x10 range end, 100-ns units */
  int32_t targetWidth;         /* 0x18 largest output width */
  int32_t targetHeight;        /* 0x1C largest output height (640 at most without the optimizer) */
  uint8_t fitWhole;            /* 0x20 nonzero: whole picture; 0: fill the box */
  uint8_t audioTrack;          /* 0x21 0: the file's default sound track; N: its Nth sound
                                  track, counted in stream order from 1; a file with
                                  fewer fails with QRF_E_NO_SOUND, one whose Nth
                                  track no decoder accepts with QRF_E_NO_AUDIO,
                                  silentSound or not */
  uint8_t autoCrop;            /* 0x22 nonzero: black borders found and cropped */
  uint8_t padding0[1];         /* 0x23 */
  int32_t sampleRate;          /* 0x24 audio output rate, Hz */
  int32_t channels;            /* 0x28 most audio output channels, 1 or 2 */
  int32_t frameRate;           /* 0x2C pictures per second */
  int32_t graphicRate;         /* 0x30 KB per second (bytes per second inside the library) */
  int32_t compressionAccuracy; /* 0x34 percent of a record that must be used */
  int32_t rotation;            /* 0x38 0 none, 1 left 90, 2 180, 3 right 90 */
  int32_t mirror;              /* 0x3C 0 none, 1 left-right, 2 top-bottom */
  int32_t previewInterval;     /* 0x40 progress thumbnail step, percent */
  uint8_t graphicOptimizer;    /* 0x44 nonzero: one record per second */
  uint8_t silentSound;         /* 0x45 nonzero: a source without sound converts with
                                  silence; 0: it fails with QRF_E_NO_SOUND
                                  or QRF_E_NO_AUDIO */
  uint8_t exactDecode;         /* 0x46 nonzero: every picture decoded in full; 0: the
                                  decoder may leave out detail the output's
                                  scaling drops (deblocking, full-size
                                  reconstruction) */
  uint8_t levelLoudness;       /* 0x47 nonzero: the sound gets one gain towards -16 LUFS
                                  integrated, its true peak kept at most -1 dBTP
                                  (silence and sound too short to measure keep
                                  theirs); the sound is then coded once it is
                                  captured whole. 0: unchanged */
  QrfFrameHook frameHook;      /* 0x48 optional, called per picture before crop and scale */
  /* 0x50 pixels cut off each side of the picture as a player shows it
   * (pixel aspect and display matrix applied, before rotation), before the
   * fit; used when autoCrop is 0. A side below 0 counts as 0; a crop that
   * leaves fewer than 16 pixels across or down is not made that way. */
  int32_t cropLeft;   /* 0x50 */
  int32_t cropTop;    /* 0x54 */
  int32_t cropRight;  /* 0x58 */
  int32_t cropBottom; /* 0x5C */
} TranscodeParams;

#ifdef __cplusplus
static_assert(sizeof(TranscodeParams) == 96, "TranscodeParams is 96 bytes");
static_assert(offsetof(TranscodeParams, hostDC) == 0x04);
static_assert(offsetof(TranscodeParams, startTime) == 0x08);
static_assert(offsetof(TranscodeParams, endTime) == 0x10);
static_assert(offsetof(TranscodeParams, targetWidth) == 0x18);
static_assert(offsetof(TranscodeParams, targetHeight) == 0x1C);
static_assert(offsetof(TranscodeParams, fitWhole) == 0x20);
static_assert(offsetof(TranscodeParams, audioTrack) == 0x21);
static_assert(offsetof(TranscodeParams, autoCrop) == 0x22);
static_assert(offsetof(TranscodeParams, sampleRate) == 0x24);
static_assert(offsetof(TranscodeParams, channels) == 0x28);
static_assert(offsetof(TranscodeParams, frameRate) == 0x2C);
static_assert(offsetof(TranscodeParams, graphicRate) == 0x30);
static_assert(offsetof(TranscodeParams, compressionAccuracy) == 0x34);
static_assert(offsetof(TranscodeParams, rotation) == 0x38);
static_assert(offsetof(TranscodeParams, mirror) == 0x3C);
static_assert(offsetof(TranscodeParams, previewInterval) == 0x40);
static_assert(offsetof(TranscodeParams, graphicOptimizer) == 0x44);
static_assert(offsetof(TranscodeParams, silentSound) == 0x45);
static_assert(offsetof(TranscodeParams, exactDecode) == 0x46);
static_assert(offsetof(TranscodeParams, levelLoudness) == 0x47);
static_assert(offsetof(TranscodeParams, frameHook) == 0x48);
static_assert(sizeof(QrfFrameHook) == 8, "frameHook takes the reserved word at 0x4C");
static_assert(offsetof(TranscodeParams, cropLeft) == 0x50);
static_assert(offsetof(TranscodeParams, cropTop) == 0x54);
static_assert(offsetof(TranscodeParams, cropRight) == 0x58);
static_assert(offsetof(TranscodeParams, cropBottom) == 0x5C);
#else
_Static_assert(sizeof(TranscodeParams) == 96, "TranscodeParams is 96 bytes");
#endif

/* Opens source for preview (empty or null destination) or for conversion
 * (an existing destination file is deleted at once). Writes the duration in
 * 100-ns units. Returns 0, the build failure (QRF_E_FILE_NOT_FOUND,
 * QRF_E_ACCESS_DENIED, QRF_E_IS_FOLDER, QRF_E_NOT_MEDIA, QRF_E_DAMAGED,
 * QRF_E_CANNOT_RENDER, QRF_E_NO_SOUND, QRF_E_NO_AUDIO, QRF_E_NO_VIDEO, a
 * decoder error) or
 * QRF_E_FAIL when the duration is 0. The source stays open in every case. A
 * source without sound it can decode (QRF_E_NO_SOUND, QRF_E_NO_AUDIO) is still
 * ready for Preview, and for a Transcode whose silentSound is set. */
QRF_API int32_t NewTranscoder(QrfHostWindow hostWindow, const char16_t* sourcePath,
                              const char16_t* destinationPath, int64_t* duration);

/* Stops any job, closes the source. Always 1. */
QRF_API int32_t CloseTranscoder(void);

/* Starts converting with a copy of *params. 1 when started; 0 when no source
 * is open, a job is still under way, or no worker could be started. */
QRF_API int32_t Transcode(const TranscodeParams* params);

/* Asks the job to stop and waits until it has ended. Always 1. */
QRF_API int32_t StopTranscode(void);

/* The picture at position (100-ns units) as a job with this rotation and
 * mirror would make it, as large as fits in width x height with its shape as
 * shown and centred there with black bars; a bitmap of width x height the
 * caller owns. 0 when no source is open or a job is under way. With
 * QRF_PREVIEW_FILL_BOX added to mirror, the picture is cut to fill the box,
 * as a job whose fitWhole is 0 cuts it to fill its target: a caller shows
 * that fit by asking for a box of the target's shape. With
 * QRF_PREVIEW_AUTO_CROP added, the source's black borders are cut off first,
 * as a job whose autoCrop is set cuts them; they are found once for the open
 * source, over its whole length. */
#define QRF_PREVIEW_FILL_BOX 0x100
#define QRF_PREVIEW_AUTO_CROP 0x200
QRF_API QrfBitmap Preview(int64_t position, QrfHostDC hostDC, int32_t width, int32_t height,
                          int32_t rotation, int32_t mirror);

#ifdef __cplusplus
}
#endif

#endif /* QRF_QRF_H */
