# Streams for the engine's H.263+ slices and unlimited vectors, the edge rule
# of 8x8 quarter-sample predictions, and packed B-frames.
#
# - H.263+ from FFmpeg's h263p encoder running on several threads: it then
#   writes slice-structured pictures, one slice per thread's band of rows;
#   with a payload size and structured_slices on one thread the slices start
#   anywhere in a row; at 4CIF (1584 macroblocks) the slice headers carry
#   SEPB2.
# - Unlimited vectors (PLUSPTYPE, UUI "01") at 360x240 with fast motion:
#   vectors far beyond the picture-size ranges.
# - Quarter-sample B-VOPs at a height that is not a multiple of 16, content
#   moving up fast: direct-mode blocks of the lower rows read from below the
#   picture.
# - Quarter-sample B-VOPs at CIF, slow motion, coarse quantiser: direct-mode
#   macroblocks of the first row whose vectors reach past 8 rows above the
#   picture, where the upper 8x8 blocks' positions are clamped and the
#   lower ones' are not.
# - libxvid with two B-frames in AVI: packed chunks (a P-VOP and a B-VOP
#   together, then a not-coded placeholder VOP). FILE.avipackets.csv gives
#   every chunk's position and size; libavcodec shows one picture per chunk
#   but loses the B-VOP of the last packed chunk when it flushes, so
#   FILE.vops.framemd5 holds the pictures of all the chunks' VOPs decoded as
#   one elementary stream (libavcodec shows nothing for a not-coded VOP).
# Each gets the picture oracle FILE.framemd5.

SRC176="-f lavfi -i testsrc2=size=176x144:rate=30000/1001,scroll=h=0.01:v=0.02"
SLICES="-fflags +bitexact -flags +bitexact"

$FF $SRC176 -frames:v 12 -pix_fmt yuv420p -c:v h263p -q:v 4 -g 6 $SLICES -threads 4 -f h263 m4d_h263p_slices_threads.263
$FF $SRC176 -frames:v 12 -pix_fmt yuv420p -c:v h263p -q:v 4 -g 6 -ps 250 -structured_slices 1 $BX \
  -f h263 m4d_h263p_slices_midrow.263
$FF -f lavfi -i "testsrc2=size=704x576:rate=25,scroll=h=0.01:v=0.02" -frames:v 3 -pix_fmt yuv420p -c:v h263p -q:v 12 \
  -g 6 $SLICES -threads 3 -f h263 m4d_h263p_slices_4cif.263
$FF -f lavfi -i "testsrc2=size=360x240:rate=25,scroll=h=0.25:v=0.5" -frames:v 6 -pix_fmt yuv420p -c:v h263p -umv 1 \
  -q:v 5 $BX -f h263 m4d_h263p_umv_360x240.263
$FF -f lavfi -i "testsrc2=size=320x184:rate=25,scroll=h=0.003:v=-0.05" -frames:v 15 -pix_fmt yuv420p -c:v mpeg4 -bf 2 \
  -b_strategy 0 -g 24 -qscale:v 5 -flags +qpel $BX -f m4v m4d_qpel_b2_320x184.m4v
$FF -f lavfi -i "testsrc2=size=352x288:rate=25,scroll=h=0.003:v=0.002" -frames:v 96 -pix_fmt yuv420p -c:v mpeg4 -bf 2 \
  -g 12 -qscale:v 24 -flags +qpel $BX -f m4v m4d_qpel_b2_direct_cif.m4v
$FF $SRC176 -frames:v 20 -pix_fmt yuv420p -c:v libxvid -bf 2 -qscale:v 5 $BX -f avi m4d_xvid_packed.avi

for f in m4d_h263p_slices_threads.263 m4d_h263p_slices_midrow.263 m4d_h263p_slices_4cif.263 \
  m4d_h263p_umv_360x240.263 m4d_qpel_b2_320x184.m4v m4d_qpel_b2_direct_cif.m4v m4d_xvid_packed.avi; do
  oracle_framemd5 "$f"
done
probe_csv packet stream_index,codec_type,dts,dts_time,size,pos,flags m4d_xvid_packed.avi -select_streams v \
  >m4d_xvid_packed.avi.avipackets.csv
ffmpeg -hide_banner -loglevel error -nostdin -i m4d_xvid_packed.avi -map 0:v:0 -c copy -f m4v - |
  ffmpeg -hide_banner -loglevel error -nostdin -cpuflags 0 -threads 1 -flags +bitexact -idct simple -f m4v -i - \
    -map 0:v:0 -fps_mode passthrough -f framemd5 - >m4d_xvid_packed.avi.vops.framemd5
