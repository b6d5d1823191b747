/*
 * Compares the matrix makers and the product with numbers worked out by hand, then checks the
 * properties that callers rely on. The table of cases fixes the six values of each matrix within a
 * small tolerance. The later tests send points through the matrices instead, to settle the sense
 * of rotation, the fixed centre and the order of a product.
 */
#include "platform/ui/d2d/D2DMatrix.h"

#include <gtest/gtest.h>
#include <ostream>

namespace ui {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of the
// matrix type; otherwise a failure would show raw bytes.
void PrintTo(const D2D_MATRIX_3X2_F& m, std::ostream* os)
{
    *os << "(" << m._11 << ", " << m._12 << ", " << m._21 << ", " << m._22 << ", " << m._31 << ", " << m._32
        << ")";
}

} // namespace ui

namespace {

using namespace ui;

void ExpectNear(const D2D_MATRIX_3X2_F& actual, const D2D_MATRIX_3X2_F& expected)
{
    constexpr float eps = 1e-5f;
    EXPECT_NEAR(actual._11, expected._11, eps);
    EXPECT_NEAR(actual._12, expected._12, eps);
    EXPECT_NEAR(actual._21, expected._21, eps);
    EXPECT_NEAR(actual._22, expected._22, eps);
    // The offsets mix in centre coordinates and are much larger than the other four, so they are
    // allowed 1e-3.
    EXPECT_NEAR(actual._31, expected._31, eps * 100);
    EXPECT_NEAR(actual._32, expected._32, eps * 100);
}

struct MatrixCase {
    const char* name;
    D2D_MATRIX_3X2_F actual;
    D2D_MATRIX_3X2_F expected;
};

class MatrixNumbers : public testing::TestWithParam<MatrixCase> { };

TEST_P(MatrixNumbers, AreTheDocumentedSix)
{
    ExpectNear(GetParam().actual, GetParam().expected);
}

const float h = 0.70710678f; // sin 45 = cos 45

// The order of a product shows in its offset: moving by 5 and then doubling gives 10, doubling
// first leaves 5. For the quarter turn about (10, 0) the offset is 10 - 10 * 0 = 10 and 0 - 10 * 1
// = -10. The names become parts of test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Makers, MatrixNumbers,
    testing::Values(MatrixCase { "identity", IdentityMatrix(), { 1, 0, 0, 1, 0, 0 } },
        MatrixCase { "translation", TranslationMatrix(5, -3), { 1, 0, 0, 1, 5, -3 } },
        MatrixCase { "scale_about_origin", ScaleMatrix(2, 3, { 0, 0 }), { 2, 0, 0, 3, 0, 0 } },
        MatrixCase { "scale_about_centre", ScaleMatrix(2, 2, { 10, 20 }), { 2, 0, 0, 2, -10, -20 } },
        MatrixCase { "rotate_90", RotationMatrix(90, { 0, 0 }), { 0, 1, -1, 0, 0, 0 } },
        MatrixCase { "rotate_90_about_point", RotationMatrix(90, { 10, 0 }), { 0, 1, -1, 0, 10, -10 } },
        MatrixCase { "rotate_180_about_point", RotationMatrix(180, { 50, 25 }), { -1, 0, 0, -1, 100, 50 } },
        MatrixCase { "rotate_45", RotationMatrix(45, { 0, 0 }), { h, h, -h, h, 0, 0 } },
        MatrixCase { "rotate_minus_90", RotationMatrix(-90, { 0, 0 }), { 0, -1, 1, 0, 0, 0 } },
        MatrixCase { "translate_then_scale", TranslationMatrix(5, 0) * ScaleMatrix(2, 2, { 0, 0 }),
            { 2, 0, 0, 2, 10, 0 } },
        MatrixCase { "scale_then_translate", ScaleMatrix(2, 2, { 0, 0 }) * TranslationMatrix(5, 0),
            { 2, 0, 0, 2, 5, 0 } },
        MatrixCase { "rotate_then_translate", RotationMatrix(90, { 0, 0 }) * TranslationMatrix(10, 10),
            { 0, 1, -1, 0, 10, 10 } }),
    [](const testing::TestParamInfo<MatrixCase>& info) { return std::string(info.param.name); });

TEST(RotationMatrix, TurnsClockwiseOnAYDownSurface)
{
    // A point to the right of the centre ends below it after a quarter turn.
    const D2D_POINT_2F p = TransformPoint(RotationMatrix(90, { 10, 10 }), { 20, 10 });
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 20, 1e-5);
}

TEST(MatrixHelpers, KeepTheirCentreFixed)
{
    // Off the origin and different in x and y, so a lost offset or swapped coordinates cannot
    // pass.
    const D2D_POINT_2F centre { 37.5f, -12.25f };
    for (const D2D_MATRIX_3X2_F& m : { ScaleMatrix(3, 0.5f, centre), RotationMatrix(33, centre) }) {
        const D2D_POINT_2F p = TransformPoint(m, centre);
        EXPECT_NEAR(p.x, centre.x, 1e-4);
        EXPECT_NEAR(p.y, centre.y, 1e-4);
    }
}

TEST(MatrixProduct, AppliesTheLeftFactorFirst)
{
    // A turn and an uneven scale about different centres do not commute, so a product in the wrong
    // order would miss the point.
    const D2D_MATRIX_3X2_F a = RotationMatrix(30, { 3, 4 });
    const D2D_MATRIX_3X2_F b = ScaleMatrix(2, 1.5f, { -1, 7 });
    const D2D_POINT_2F p { 11, -5 };
    const D2D_POINT_2F viaProduct = TransformPoint(a * b, p);
    const D2D_POINT_2F stepByStep = TransformPoint(b, TransformPoint(a, p));
    EXPECT_NEAR(viaProduct.x, stepByStep.x, 1e-4);
    EXPECT_NEAR(viaProduct.y, stepByStep.y, 1e-4);
}

TEST(MatrixProduct, WithIdentityIsExact)
{
    const D2D_MATRIX_3X2_F m { 1.5f, 2, -3, 4, 5, 6 };
    // Factors of 1 and 0 cause no rounding, so exact equality can be asked for here.
    EXPECT_EQ(m * IdentityMatrix(), m);
    EXPECT_EQ(IdentityMatrix() * m, m);
}

} // namespace
