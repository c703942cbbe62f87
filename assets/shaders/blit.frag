#version 330 core
// Scales the offscreen 3D image into the window, smoothing its jagged edges on the way: where
// the brightness changes sharply across a pixel, the image is blended along the edge (a fast
// approximate anti-aliasing filter on the source texels). The image may fill only the lower left
// part of its texture (uUsed, as a share of the texture's size: the dynamic resolution draws the
// scene smaller without making a new texture); samples stay half a texel inside that part.
precision highp float;
in vec2 vUv;
uniform sampler2D uImage;
uniform vec2 uUsed;
out vec4 fragColor;
vec2 usedMin, usedMax;

vec3 Sample(vec2 uv) { return texture(uImage, clamp(uv, usedMin, usedMax)).rgb; }

float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

void main() {
  vec2 texel = 1.0 / vec2(textureSize(uImage, 0));
  usedMin = 0.5 * texel;
  usedMax = uUsed - 0.5 * texel;
  vec2 uv = vUv * uUsed;
  vec3 centre = Sample(uv);
  vec3 nw = Sample(uv + vec2(-1.0, -1.0) * texel);
  vec3 ne = Sample(uv + vec2(1.0, -1.0) * texel);
  vec3 sw = Sample(uv + vec2(-1.0, 1.0) * texel);
  vec3 se = Sample(uv + vec2(1.0, 1.0) * texel);
  float lc = Luma(centre);
  float lnw = Luma(nw), lne = Luma(ne), lsw = Luma(sw), lse = Luma(se);
  float lmin = min(lc, min(min(lnw, lne), min(lsw, lse)));
  float lmax = max(lc, max(max(lnw, lne), max(lsw, lse)));
  if (lmax - lmin < max(0.0312, lmax * 0.125)) {
    fragColor = vec4(centre, 1.0);
    return;
  }
  // The edge runs across the steepest change; sample along it.
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * 0.03125, 1.0 / 128.0);
  float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * texel;
  vec3 near = 0.5 * (Sample(uv + dir * (1.0 / 3.0 - 0.5)) + Sample(uv + dir * (2.0 / 3.0 - 0.5)));
  vec3 far = near * 0.5 + 0.25 * (Sample(uv - dir * 0.5) + Sample(uv + dir * 0.5));
  float lfar = Luma(far);
  fragColor = vec4((lfar < lmin || lfar > lmax) ? near : far, 1.0);
}
