#!/bin/sh
# Makes the program's two pointer sounds, which stand in for the suite's "QSMouseOver" and
# "QSMouseClick" where the desktop's sound theme has neither: a soft tick when the pointer enters a
# button and a short, low blip for a click. Both are quiet (peaks near -24 dBFS and -20 dBFS) and
# last a few hundredths of a second. 16-bit mono WAV, which every libcanberra backend reads.
# The output is committed; run this again (needs sox) only to change the sounds.
set -eu
cd "$(dirname "$0")"
# -D: no dither, so the files come out the same on every run.
sox -D -n -r 22050 -b 16 -c 1 QSMouseOver.wav synth 0.025 sine 1800 fade q 0.002 0.025 0.02 gain -24
sox -D -n -r 22050 -b 16 -c 1 QSMouseClick.wav synth 0.045 sine 880 fade q 0.003 0.045 0.035 gain -20
