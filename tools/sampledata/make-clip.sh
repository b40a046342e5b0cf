#!/usr/bin/env bash
# Makes the sample lecture clip site/video/lesson.mp4 (committed; run again only to change it):
# 5 s of ffmpeg's generated test pattern and a 440 Hz tone, H.264 + AAC in MP4 with the index
# first (so that playback starts before the whole file has come), written with bit-exact flags on
# one thread so that the same ffmpeg gives the same bytes. Needs Debian's ffmpeg.
set -euo pipefail
cd "$(dirname "$0")"
out=site/video/lesson.mp4
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y -threads 1 \
  -f lavfi -i "testsrc2=size=320x240:rate=25:duration=5" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=5" \
  -map 0:v -map 1:a \
  -c:v libx264 -preset veryfast -profile:v baseline -pix_fmt yuv420p -crf 30 -g 25 -threads 1 \
  -x264-params "threads=1:lookahead-threads=1:sliced-threads=0" \
  -c:a aac -b:a 48k -ac 1 \
  -flags:v +bitexact -flags:a +bitexact -fflags +bitexact -map_metadata -1 \
  -movflags +faststart \
  "$out"
ls -l "$out"
