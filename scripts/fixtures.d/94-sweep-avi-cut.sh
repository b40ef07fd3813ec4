# Timing sweep rows (sweep/, see 80-timing-sweep.sh) for AVI cut with
# '-ss T -c copy' where the copy starts at a later key chunk: an I picture
# whose B pictures coded right after it are shown ahead of it from a
# reference that was cut away. FFmpeg's decoders show nothing for them
# (MPEG-4 Part 2: every B-VOP before the second reference; MPEG-1/2: the B
# pictures of an open group before the second reference). A cut between
# picture times gives the same bytes (the copy starts at the key chunk
# before T).
#
#   mpeg4b1_leadb.avi        ffmpeg's mpeg4, 1 B-VOP, DX50, 25 Hz, '-ss 0.96'
#   mpeg4_leadb.avi          the same with 2 B-VOPs
#   mpeg4b3_leadb_3k0.avi    3 B-VOPs, XVID tag, 29.97 Hz, '-ss 0.8008'
#   xvidb1_leadb.avi         libxvid, 1 B-VOP (packed), 25 Hz, '-ss 0.96'
#   xvid_leadb_3k0.avi       libxvid, 2 B-VOPs (packed), CIF, 29.97 Hz,
#                            '-ss 0.8008'
#   mpeg2_leadb.avi          MPEG-2, 2 B, open groups, mpg2, 25 Hz, '-ss 0.96'
#   mpeg1_leadb.avi          MPEG-1, the same
#   *.remux.mp4/.remux.mov   the MPEG-4 AVI copied into MP4/MOV with
#                            '-c copy' (no composition offsets)
#
# ffprobe: each AVI starts with the key I picture, then one to three B
# pictures (packed: the first B-VOP behind the I-VOP, then the I-VOP's
# placeholder after the others); FFmpeg shows one picture fewer per such B
# picture than the chunks that code one (38 of 39, 38 of 40, 48 of 51,
# 37 of 38, 46 of 48, 38 of 40, 38 of 40) and shows the I picture first,
# then B pictures after it.
#
# Source: testsrc2 scrolled, QCIF unless said, 2 s, GOP 12, coarse
# quantiser. Oracles: the sweep's (oracle_sweep).
mkdir -p sweep
cd sweep

# cut NAME SIZE RATE SECONDS ENCODER…: NAME.avi, the copy from SECONDS on
# of a 2 s AVI.
cut() {
  local name=$1 size=$2 rate=$3 seconds=$4
  shift 4
  $FF -f lavfi -i "testsrc2=s=$size:r=$rate,scroll=h=0.013:v=0.007" -t 2 -fps_mode passthrough -pix_fmt yuv420p \
    "$@" -q:v 20 -g 12 $BX whole.tmp.avi
  $FF -ss "$seconds" -i whole.tmp.avi -c copy $BX "$name.avi"
  rm whole.tmp.avi
}
cut mpeg4b1_leadb 176x144 25 0.96 -c:v mpeg4 -bf 1 -vtag DX50
cut mpeg4_leadb 176x144 25 0.96 -c:v mpeg4 -bf 2 -vtag DX50
cut mpeg4b3_leadb_3k0 176x144 30000/1001 0.8008 -c:v mpeg4 -bf 3 -vtag XVID
cut xvidb1_leadb 176x144 25 0.96 -c:v libxvid -bf 1 -vtag XVID
cut xvid_leadb_3k0 352x288 30000/1001 0.8008 -c:v libxvid -bf 2 -vtag XVID
cut mpeg2_leadb 176x144 25 0.96 -c:v mpeg2video -bf 2 -vtag mpg2
cut mpeg1_leadb 176x144 25 0.96 -c:v mpeg1video -bf 2
$FF -i mpeg4_leadb.avi -c copy $BX mpeg4_leadb.remux.mp4
$FF -i mpeg4b3_leadb_3k0.avi -c copy $BX mpeg4b3_leadb_3k0.remux.mov
$FF -i xvidb1_leadb.avi -c copy $BX xvidb1_leadb.remux.mp4
$FF -i xvid_leadb_3k0.avi -c copy $BX xvid_leadb_3k0.remux.mov

for f in mpeg4b1_leadb.avi mpeg4_leadb.avi mpeg4b3_leadb_3k0.avi xvidb1_leadb.avi xvid_leadb_3k0.avi \
  mpeg2_leadb.avi mpeg1_leadb.avi \
  mpeg4_leadb.remux.mp4 mpeg4b3_leadb_3k0.remux.mov xvidb1_leadb.remux.mp4 xvid_leadb_3k0.remux.mov; do
  oracle_sweep "$f"
done
