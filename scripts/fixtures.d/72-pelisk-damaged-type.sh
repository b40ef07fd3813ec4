# A damaged MPEG-2 picture: a 544x576 elementary stream, one group of 12
# pictures with two B pictures between references (stream order I P B B P B
# B ...), whose first B picture (the third picture header) has its
# picture_coding_type set to 5, a value no picture has.
$FF -f lavfi -i testsrc2=size=544x576:rate=25 -frames:v 12 -pix_fmt yuv420p -c:v mpeg2video -bf 2 -g 12 -q:v 8 \
  $BX -f mpeg2video ves_mpeg2_damaged_type.m2v
# The picture header: 00 00 01 00, temporal_reference (10 bits), then the
# coding type in bits 5..3 of the header's sixth byte.
at=$(grep -obUaP '\x00\x00\x01\x00' ves_mpeg2_damaged_type.m2v | sed -n 3p | cut -d: -f1)
byte=$(od -An -tu1 -j $((at + 5)) -N1 ves_mpeg2_damaged_type.m2v | tr -d ' ')
[ $(((byte >> 3) & 7)) -eq 3 ] || { echo "third picture is not a B picture" >&2; exit 1; }
printf "\\x$(printf %02x $(((byte & ~0x38) | (5 << 3))))" |
  dd of=ves_mpeg2_damaged_type.m2v bs=1 seek=$((at + 5)) conv=notrunc status=none
oracle_packets ves_mpeg2_damaged_type.m2v
oracle_streams ves_mpeg2_damaged_type.m2v
