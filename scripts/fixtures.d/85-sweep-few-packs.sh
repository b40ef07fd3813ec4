# Timing sweep row (sweep/, see 80-timing-sweep.sh) for an MPEG-1 system
# stream of few large packs, made apart from that recipe so that it can be
# remade quickly.
#
#   mpeg1_fewpacks.mpg  the sweep's mpeg1 coding with the run2 drops, one
#                       second muxed with 8 KB packets: 24 KB in three
#                       video packets, of which only the first two start a
#                       pack (ffmpeg writes a pack header before some
#                       packets only), the first with the system header.
#                       Fewer than six packs and fewer than five packets:
#                       only the whole pack structure, from the first pack
#                       to the file's end, tells it from bare MPEG-1 video
#                       (checked with xxd: packs at 0 and 8192, a packet
#                       without pack at 16384).
#
# Source, size and oracles as in the sweep: QCIF testsrc2 scrolled at 25
# pictures/s; FILE.default.framemd5, FILE.pictures.csv, FILE.packets.csv,
# FILE.streams.csv.
mkdir -p sweep
cd sweep

S="testsrc2=s=176x144:r=25,scroll=h=0.013:v=0.007,select='not(between(mod(n\,8)\,3\,4))'"
f=mpeg1_fewpacks.mpg
$FF -f lavfi -i "$S" -t 1 -fps_mode passthrough -pix_fmt yuv420p -c:v mpeg1video -bf 2 -q:v 20 -g 12 \
  -packetsize 8192 $BX -f mpeg "$f"

oracle_sweep "$f"
