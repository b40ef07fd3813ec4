# The timing sweep (sweep/): one tiny file per kind of picture timing users'
# files have, crossed with every coding and every container that carries it,
# for the table-driven tests that hold each consumer to FFmpeg's pictures,
# order, times and numbers. testdata/sweep/rows.csv says, per file, what it
# is, which consumers take it and what they are expected to do with it.
#
# Source: testsrc2 scrolled (so that every picture differs and motion is
# coded), QCIF at 25 pictures/s, one second; coarse quantisers keep each
# file near 20 KB.
#
# Names are CODING_TIMING.EXT; a file remuxed from the AVI of the same
# coding and timing with -c copy (no composition offsets) ends .remux.mp4
# or .remux.mov, one copied from the program stream .remux.ts.
#   codings: mpeg4 (ffmpeg's encoder, 2 B-VOPs), mpeg4nb (no B), xvid
#            (libxvid, 2 B-VOPs: packed in AVI and the elementary stream,
#            unpacked in MP4/MOV), h264nb / h264b2 / h264pyr (x264: no B,
#            2 B, 3 B as a pyramid), mpeg2, mpeg2nb (no B), mpeg1, h263
#   timings: cfr      constant rate
#            drop2    the source's second picture dropped (right after the I)
#            dropi    the picture right after each I dropped (I pictures
#                     forced at source pictures 0, 12, 24)
#            run2     runs of two dropped (source 3-4, 11-12, 19-20)
#            run3     runs of three dropped (source 4-6, 14-16, 24)
#            every4   every fourth dropped (source 2, 6, 10, …)
#            zero1    MP4/MOV/3GP: sample 10's stts delta set to 0, so
#                     samples 10 and 11 share a time
#            zero2    the same for samples 10 and 11: 10, 11, 12 share one
#            jitter   times N/25 + 12 ms·sin(1.7 N) rounded to a 1/50 s
#                     time scale: neighbours share a time
#            cuton    '-ss 0.48 -c copy' of a 1.6 s file: the cut falls on
#                     a picture time (an edit list in MP4/MOV)
#            cutmid   '-ss 0.46 -c copy': the cut falls between two
#                     picture times
#            cutpic   '-ss 1.0 -c copy' of a 1.6 s MPEG-1 system stream:
#                     its first video packet starts inside a picture
#            heldb    libxvid in AVI whose last chunk holds a B-VOP FFmpeg
#                     never shows (it is left in the decoder at the end)
#            ilace    interlaced MPEG-4 (field DCT and motion, top field
#                     first) from a 50 fields/s source that lost two
#                     frames (4 and 5), 2 B-VOPs, as in a capture
# Dropped pictures leave an empty chunk in their slot in AVI; elsewhere
# (-fps_mode passthrough) they leave a gap in the time stamps (MPEG-4
# elementary streams carry it in the VOP times).
#
# Each property was checked with ffprobe when the set was made (the notes
# beside the special rows say what was seen) and the oracles record it:
#   FILE.default.framemd5  every picture FFmpeg shows, on the plain C path
#                          (one thread, no CPU extensions, simple IDCT, no
#                          frame-rate conversion, no bit-exact flag)
#   FILE.pictures.csv      each shown picture's type and time (ffprobe
#                          -show_frames: pict_type, key_frame,
#                          best_effort_timestamp(_time), pts, pkt_dts,
#                          pkt_pos, interlaced_frame)
#   FILE.packets.csv / FILE.avipackets.csv, FILE.streams.csv
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007"
GOP="-g 12"
declare -A ENC=(
  [mpeg4]="-c:v mpeg4 -bf 2 -q:v 20"
  [mpeg4nb]="-c:v mpeg4 -bf 0 -q:v 20"
  [xvid]="-c:v libxvid -bf 2 -q:v 20"
  [h264nb]="-c:v libx264 -bf 0 -crf 36 -sc_threshold 0 -x264-params b-adapt=0"
  [h264b2]="-c:v libx264 -bf 2 -crf 36 -sc_threshold 0 -x264-params b-adapt=0:b-pyramid=none"
  [h264pyr]="-c:v libx264 -bf 3 -crf 36 -sc_threshold 0 -x264-params b-adapt=0:b-pyramid=normal"
  [mpeg2]="-c:v mpeg2video -bf 2 -q:v 20"
  [mpeg2nb]="-c:v mpeg2video -bf 0 -q:v 20"
  [mpeg1]="-c:v mpeg1video -bf 2 -q:v 20"
  [h263]="-c:v h263 -q:v 20"
)
# The AVI FourCC of each coding (FFmpeg's default where empty).
declare -A AVITAG=([mpeg4]=DX50 [mpeg4nb]=DX50 [xvid]=XVID [mpeg2]=mpg2 [mpeg2nb]=mpg2)
# The source's pictures each timing drops.
declare -A DROP=(
  [drop2]="not(eq(n\,1))"
  [dropi]="not(eq(mod(n\,12)\,1))"
  [run2]="not(between(mod(n\,8)\,3\,4))"
  [run3]="not(between(mod(n\,10)\,4\,6))"
  [every4]="not(eq(mod(n\,4)\,2))"
)
# ffmpeg's muxer for each extension (the program stream of MPEG-1 video is
# an MPEG-1 system stream, the others a DVD-style MPEG-2 program stream).
muxer() {
  case $1.$2 in
    *.m4v) echo m4v ;; *.264) echo h264 ;; *.m2v) echo mpeg2video ;; *.m1v) echo mpeg1video ;;
    *.h263) echo h263 ;; *.ts) echo mpegts ;; mpeg1.mpg) echo mpeg ;; *.mpg) echo vob ;;
    *.avi) echo avi ;; *.mp4) echo mp4 ;; *.mov) echo mov ;; *.3gp) echo 3gp ;;
  esac
}

# encode CODING TIMING EXT [SECONDS]: CODING_TIMING.EXT from the source.
encode() {
  local coding=$1 timing=$2 ext=$3 seconds=${4:-1} filter=$S gop=$GOP tag=()
  [ -n "${DROP[$timing]:-}" ] && filter="$S,select='${DROP[$timing]}'"
  [ "$timing" = dropi ] && gop="-g 100 -force_key_frames 0,0.48,0.96"
  case $coding in h264*) gop="$gop -keyint_min ${gop#-g }" ;; esac
  [ "$ext" = avi ] && [ -n "${AVITAG[$coding]:-}" ] && tag=(-vtag "${AVITAG[$coding]}")
  # shellcheck disable=SC2086
  $FF -f lavfi -i "$filter" -t "$seconds" -fps_mode passthrough -pix_fmt yuv420p ${ENC[$coding]} $gop \
    "${tag[@]}" $BX -f "$(muxer "$coding" "$ext")" "${coding}_$timing.$ext"
}
# remux NAME.avi EXT: NAME.remux.EXT, the AVI's chunks copied as they are.
remux() { $FF -i "$1" -c copy $BX "${1%.avi}.remux.$2"; }

# Constant rate: every container of each coding.
declare -A CFR=(
  [mpeg4]="m4v ts mpg avi mp4 mov 3gp" [mpeg4nb]="avi"
  [xvid]="m4v avi mp4 mov"
  [h264nb]="264 ts avi mp4 mov" [h264b2]="264 ts mpg avi mp4 mov 3gp" [h264pyr]="264 ts avi mp4 mov"
  [mpeg2]="m2v ts mpg avi mp4 mov" [mpeg2nb]="avi" [mpeg1]="m1v ts mpg avi mp4 mov"
  [h263]="h263 avi mov 3gp"
)
# Dropped pictures: empty chunks in every AVI, gaps in the time stamps of
# the containers that keep them.
declare -A DROPS=(
  [mpeg4]="m4v ts avi mp4" [mpeg4nb]="avi" [xvid]="avi mp4"
  [h264nb]="avi mp4" [h264b2]="ts avi mp4" [h264pyr]="avi mp4"
  [mpeg2]="ts mpg avi mp4" [mpeg2nb]="avi" [mpeg1]="avi"
  [h263]="avi 3gp"
)
for coding in mpeg4 mpeg4nb xvid h264nb h264b2 h264pyr mpeg2 mpeg2nb mpeg1 h263; do
  for ext in ${CFR[$coding]}; do encode "$coding" cfr "$ext"; done
  for timing in drop2 dropi run2 run3 every4; do
    for ext in ${DROPS[$coding]}; do encode "$coding" "$timing" "$ext"; done
  done
done
# AVI to MP4/MOV with -c copy: B pictures without composition offsets
# (ffprobe shows no ctts: packets' pts equal their dts), with and without
# drops.
for f in mpeg4_cfr h264b2_cfr h264pyr_cfr xvid_cfr; do remux "$f.avi" mp4; done
for f in mpeg4_cfr h264b2_cfr; do remux "$f.avi" mov; done
# MPEG-1 system streams with gaps: reference pictures without a stamp
# (ffprobe: three in mpeg1_drop2, one in mpeg1_run3).
for timing in drop2 run3; do encode mpeg1 "$timing" mpg; done
# Program streams with gaps copied into transport streams: the reference
# pictures the program stream left without a stamp stay without one
# (ffprobe: in mpeg2_every4 two P and one I, in mpeg2_run3 two P).
for f in mpeg2_every4 mpeg2_run3; do $FF -i "$f.mpg" -c copy $BX -f mpegts "$f.remux.ts"; done
for f in mpeg4_every4 h264b2_every4 mpeg4_run2; do remux "$f.avi" mp4; done

# Samples of no duration: 'stts' deltas set to 0 (zero_deltas, lib.sh).
for f in mpeg4.mp4 mpeg4.mov h264b2.mp4 h264b2.mov h263.3gp xvid.mp4; do
  coding=${f%.*} ext=${f##*.}
  encode "$coding" zero1 "$ext"
  zero_deltas "${coding}_zero1.$ext" 10
  encode "$coding" zero2 "$ext"
  zero_deltas "${coding}_zero2.$ext" 10,11
done

# Jittered variable rate: a 1/50 s time scale rounds pairs of neighbours to
# one time stamp (ffprobe: with B pictures two pictures share a pts, and
# FFmpeg's best-effort time moves the second one tick on; without B, x264
# leaves the times irregular but none shared).
for f in h264b2.mp4 h264b2.mov h264pyr.mp4 h264b2.ts h264nb.mp4; do
  coding=${f%.*} ext=${f##*.}
  $FF -f lavfi -i "$S,setpts='(N/25+0.012*sin(N*1.7))/TB'" -t 1 -fps_mode passthrough -pix_fmt yuv420p \
    ${ENC[$coding]} $GOP -enc_time_base 1/50 -video_track_timescale 50 $BX -f "$(muxer "$coding" "$ext")" \
    "${coding}_jitter.$ext"
done

# Cuts with -ss on a stream copy, on a picture time and between two
# (ffprobe: MP4/MOV start at the I picture before the cut and carry an
# edit; TS/PS start at the I picture, whose open group's two leading B
# pictures FFmpeg drops; the AVI copies start at the first chunk, a key
# frame, so they hold the whole 1.6 s).
for f in mpeg4.mp4 h264b2.mp4 h264pyr.mp4 mpeg4.mov h264b2.mov h264b2.ts mpeg2.ts mpeg2.mpg mpeg4.avi h264b2.avi; do
  coding=${f%.*} ext=${f##*.}
  encode "$coding" whole "$ext" 1.6
  mv "${coding}_whole.$ext" "whole.tmp.$ext"
  $FF -ss 0.48 -i "whole.tmp.$ext" -c copy $BX -f "$(muxer "$coding" "$ext")" "${coding}_cuton.$ext"
  $FF -ss 0.46 -i "whole.tmp.$ext" -c copy $BX -f "$(muxer "$coding" "$ext")" "${coding}_cutmid.$ext"
  rm "whole.tmp.$ext"
done

# An MPEG-1 system stream cut inside a picture: '-ss 1.0 -c copy' of a 1.6 s
# file (the bytes: the first video packet's payload begins with the last
# 916 bytes of the picture before the cut, the sequence header follows;
# ffprobe: FFmpeg drops the group's two leading B pictures and shows 16).
encode mpeg1 whole mpg 1.6
mv mpeg1_whole.mpg whole.tmp.mpg
$FF -ss 1.0 -i whole.tmp.mpg -c copy $BX -f mpeg mpeg1_cutpic.mpg
rm whole.tmp.mpg

# libxvid AVIs that end on a held B-VOP: 2 and 3 B-VOPs, one GOP, the
# frame counts for which the last chunk packs the last B-VOP FFmpeg drops
# (ffprobe shows one picture fewer than the chunks that code one).
$FF -f lavfi -i "$S" -frames:v 26 -pix_fmt yuv420p -c:v libxvid -bf 2 -g 300 -q:v 20 -vtag XVID $BX xvid_heldb.avi
$FF -f lavfi -i "$S" -frames:v 26 -pix_fmt yuv420p -c:v libxvid -bf 3 -g 300 -q:v 20 -vtag XVID $BX xvidb3_heldb.avi

# Interlaced MPEG-4 from a source that lost two frames: the elementary
# stream keeps the gap in its VOP times; the AVI (XVID) and the MP4 copy it.
$FF -f lavfi -i "testsrc2=s=176x144:r=50,scroll=h=0.011:v=0.007,tinterlace=mode=interleave_top,select='not(between(n\,4\,5))'" \
  -frames:v 24 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg4 -g 12 -q:v 20 -bf 2 -flags +ilme+ildct -top 1 \
  $BX -f m4v mpeg4_ilace.m4v
$FF -r 25 -i mpeg4_ilace.m4v -c copy -vtag XVID $BX mpeg4_ilace.avi
$FF -r 25 -i mpeg4_ilace.m4v -c copy $BX mpeg4_ilace.mp4

for f in *.m4v *.264 *.m2v *.m1v *.h263 *.ts *.mpg *.avi *.mp4 *.mov *.3gp; do oracle_sweep "$f"; done
